// The transcript list on a 5,000-message transcript of mixed length: opening it at its end, and
// 300 streamed appends to its last message while the reader has scrolled up, each in its own
// turn of the event loop. Beside them the limit: the same document's messages laid out once at
// the list's width without the list. The streaming run reports how many layout passes a turn
// took at most, how many turns of the GUI thread (the appended text, the list's pass and the
// frame drawn) took over 16 ms, and whether the reader's row stayed in place.

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

namespace {

constexpr int messageCount = 5000;
constexpr int appends = 300;
constexpr int width = 600;

QString messageText(int i) {
    // Mixed lengths: one line, a paragraph, and now and then a long answer.
    const int sentences = i % 17 == 0 ? 40 : i % 3 == 0 ? 6 : 1;
    QString s;
    for (int k = 0; k < sentences; ++k) {
        s += QStringLiteral("Sentence %1 of message %2 about the task at hand. ").arg(k).arg(i);
    }
    return s;
}

class Transcript : public QAbstractListModel {
public:
    Transcript() {
        for (int i = 0; i < messageCount; ++i) {
            texts_ << messageText(i);
        }
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(texts_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::UserRole + 1)
            return QStringLiteral("m%1").arg(index.row());
        return texts_.at(index.row());
    }
    QHash<int, QByteArray> roleNames() const override {
        return {{Qt::UserRole + 1, "rowId"}, {Qt::DisplayRole, "body"}};
    }
    void extendLast(const QString& more) {
        texts_.back() += more;
        const auto i = index(rowCount() - 1);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
    const QStringList& texts() const { return texts_; }

private:
    QStringList texts_;
};

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "messages-bench";
    static char* argv[] = {name, nullptr};
    static auto* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QSG_RENDER_LOOP", "basic");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

const char* listQml = R"(
import QtQuick
import Torvane.Messages
MessageList {
    width: 600
    height: 800
    idRole: "rowId"
    delegate: Text {
        required property string body
        width: parent ? parent.width : 0
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 13
        text: body
    }
}
)";

struct Shown {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* list = nullptr;

    // The list goes before the engine that made it.
    void close() {
        delete list;
        list = nullptr;
        window.reset();
        engine.reset();
    }
};

// One turn of the event loop: posted events, the list's polish pass and the frame.
void turn(QQuickWindow& window) {
    QCoreApplication::processEvents();
    window.grabWindow();
}

// Turns until the list runs no more passes: the rows that came into view are measured.
void settle(Shown& shown) {
    for (int i = 0; i < 50; ++i) {
        const int before = shown.list->property("layoutPasses").toInt();
        turn(*shown.window);
        if (shown.list->property("layoutPasses").toInt() == before) {
            return;
        }
    }
}

Shown show(Transcript& model) {
    Shown s;
    s.engine = std::make_unique<QQmlEngine>();
    s.engine->addImportPath(QStringLiteral(":/qt/qml"));
    QQmlComponent component(s.engine.get());
    component.setData(listQml, QUrl());
    s.window = std::make_unique<QQuickWindow>();
    s.window->resize(width, 800);
    auto* object = component.beginCreate(s.engine->rootContext());
    if (!object) {
        qFatal("%s", qPrintable(component.errorString()));
    }
    s.list = qobject_cast<QQuickItem*>(object);
    s.list->setProperty("model", QVariant::fromValue(static_cast<QAbstractItemModel*>(&model)));
    s.list->setParentItem(s.window->contentItem());
    component.completeCreate();
    s.window->show();
    settle(s);
    return s;
}

double contentY(QQuickItem* list) {
    return list->property("contentY").toDouble();
}

QVariantMap rowRect(QQuickItem* list, const QString& key) {
    QVariant out;
    QMetaObject::invokeMethod(list, "rowRect", Q_RETURN_ARG(QVariant, out), Q_ARG(QString, key));
    return out.toMap();
}

// The limit: every message laid out once at the list's width, in the list's face, no list.
void BM_DocumentLaidOutOnce(benchmark::State& state) {
    application();
    Transcript model;
    QFont font;
    font.setPixelSize(13);
    for (auto _ : state) {
        double height = 0;
        for (const auto& text : model.texts()) {
            QTextLayout layout(text, font);
            layout.beginLayout();
            while (true) {
                auto line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(width);
                line.setPosition({0, height});
                height += line.height();
            }
            layout.endLayout();
        }
        benchmark::DoNotOptimize(height);
    }
}
BENCHMARK(BM_DocumentLaidOutOnce)->Unit(benchmark::kMillisecond);

void BM_TranscriptOpens(benchmark::State& state) {
    application();
    for (auto _ : state) {
        Transcript model;
        auto shown = show(model);
        state.counters["loadedRows"] = shown.list->property("loadedRows").toDouble();
        state.PauseTiming();
        shown.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TranscriptOpens)->Unit(benchmark::kMillisecond);

void BM_StreamedAppendsKeepThePlace(benchmark::State& state) {
    application();
    for (auto _ : state) {
        state.PauseTiming();
        Transcript model;
        auto shown = show(model);
        auto* list = shown.list;
        // The reader stays at the end (0), or scrolls up so that the growing message's start is
        // still in view (300) or a few screens (3,000), and reads a row there.
        const double up = static_cast<double>(state.range(0));
        if (up > 0) {
            QMetaObject::invokeMethod(list, "beginLiveScroll");
            QMetaObject::invokeMethod(list, "userScroll", Q_ARG(qreal, contentY(list) - up));
            QMetaObject::invokeMethod(list, "endLiveScroll");
            settle(shown);
        }
        QString key;
        for (int i = messageCount - 1; i >= 0; --i) {
            const auto r = rowRect(list, QStringLiteral("m%1").arg(i));
            // Places are given in the visible area: the first row from the end above its top.
            if (!r.isEmpty() && r.value("y").toDouble() <= 0) {
                key = QStringLiteral("m%1").arg(i + 1);
                break;
            }
        }
        const double keyTop = rowRect(list, key).value("y").toDouble();
        state.ResumeTiming();

        int slowTurns = 0;
        int mostPasses = 0;
        double drift = 0;
        QElapsedTimer clock;
        for (int a = 0; a < appends; ++a) {
            const int before = list->property("layoutPasses").toInt();
            clock.start();
            model.extendLast(QStringLiteral("streamed words %1 ").arg(a));
            turn(*shown.window);
            if (clock.nsecsElapsed() > 16'000'000)
                ++slowTurns;
            mostPasses = std::max(mostPasses, list->property("layoutPasses").toInt() - before);
            // At the end, the place is the end itself.
            const double moved = up > 0 ? rowRect(list, key).value("y").toDouble() - keyTop
                                        : list->property("contentHeight").toDouble() -
                                              contentY(list) - list->height();
            drift = std::max(drift, std::abs(moved));
        }
        state.counters["framesOver16ms"] = slowTurns;
        state.counters["mostPassesPerTurn"] = mostPasses;
        state.counters["placeDrift"] = drift;
        state.PauseTiming();
        shown.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StreamedAppendsKeepThePlace)
    ->Arg(0)
    ->Arg(300)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
