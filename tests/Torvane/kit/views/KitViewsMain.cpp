// Runs the kit's view tests (Qt Quick Test): the transcript list over a real list model, the
// controls as a person and as assistive technology press them, and the marks.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/MotionPreference.h"
#include "Torvane/kit/Theme.h"
#include "tests/support/WindowCursor.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

// A transcript the tests grow, stream into and cut, changing by rows as the app's models do.
class TranscriptModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { rowId = Qt::UserRole + 1, text };

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& r = rows_.at(index.row());
        return role == rowId ? QVariant(r.first) : role == text ? QVariant(r.second) : QVariant();
    }
    QHash<int, QByteArray> roleNames() const override { return {{rowId, "rowId"}, {text, "body"}}; }
    int count() const { return static_cast<int>(rows_.size()); }

    Q_INVOKABLE void fill(int count, int lines) {
        beginResetModel();
        rows_.clear();
        for (int i = 0; i < count; ++i) {
            rows_.push_back({QStringLiteral("m%1").arg(i), body(i, 1 + i % lines)});
        }
        endResetModel();
        emit countChanged();
    }
    Q_INVOKABLE void append(const QString& text) {
        const int at = count();
        beginInsertRows({}, at, at);
        rows_.push_back({QStringLiteral("m%1").arg(next_++ + 100000), text});
        endInsertRows();
        emit countChanged();
    }
    Q_INVOKABLE void insertAtTop(int count) {
        beginInsertRows({}, 0, count - 1);
        for (int i = 0; i < count; ++i) {
            rows_.insert(rows_.begin(), {QStringLiteral("top%1").arg(next_++), body(i, 3)});
        }
        endInsertRows();
        emit countChanged();
    }
    // In one turn: a row goes in at the top, then the row `id` gets a new text.
    Q_INVOKABLE void insertAtTopAndChange(const QString& id, const QString& text) {
        insertAtTop(1);
        for (int r = 0; r < count(); ++r) {
            if (rows_[std::size_t(r)].first == id) {
                rows_[std::size_t(r)].second = text;
                emit dataChanged(index(r), index(r), {Role::text});
            }
        }
    }
    // The row `id` given a new text, or a new identity, announced with no roles named, as the
    // app's models announce a row replaced in place.
    Q_INVOKABLE void replace(const QString& id, const QString& newID, const QString& text) {
        for (int r = 0; r < count(); ++r) {
            if (rows_[std::size_t(r)].first == id) {
                rows_[std::size_t(r)] = {newID, text};
                emit dataChanged(index(r), index(r));
            }
        }
    }
    Q_INVOKABLE void extendLast(const QString& more) {
        rows_.back().second += more;
        const auto i = index(count() - 1);
        emit dataChanged(i, i, {text});
    }

signals:
    void countChanged();

private:
    static QString body(int i, int lines) {
        QString s = QStringLiteral("Message %1.").arg(i);
        for (int l = 1; l < lines; ++l) {
            s += QStringLiteral("\nA further line of message %1.").arg(i);
        }
        return s;
    }

    std::vector<std::pair<QString, QString>> rows_;
    int next_ = 0;
};

class KitProbe : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    Q_INVOKABLE QString clipboard() const { return QGuiApplication::clipboard()->text(); }
    // The desktop's colour scheme and motion preference, as the portal would report them.
    Q_INVOKABLE void setLight(bool light) {
        torvane::messages::Theme::shared().setScheme(light
                                                         ? torvane::messages::Theme::Scheme::light
                                                         : torvane::messages::Theme::Scheme::dark);
    }
    Q_INVOKABLE void setReduceMotion(bool reduce) {
        torvane::messages::MotionPreference::shared().setAnimationsEnabled(!reduce);
    }
    Q_INVOKABLE void setClipboard(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
    }
    // A web server on this machine that answers every request with a one-pixel PNG and keeps
    // the paths asked for: what a view fetched from an address in a text.
    Q_INVOKABLE int listen() {
        if (!server_.isListening()) {
            server_.listen(QHostAddress::LocalHost);
            connect(&server_, &QTcpServer::newConnection, this, [this] {
                while (auto* socket = server_.nextPendingConnection()) {
                    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                        const auto request = socket->readAll();
                        requested_ << QString::fromLatin1(request.split(' ').value(1));
                        const QByteArray png =
                            QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAA"
                                                   "ADElEQVR4nGP4z8AAAAMBAQDJ/"
                                                   "pLvAAAAAElFTkSuQmCC");
                        socket->write("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n"
                                      "Content-Length: " +
                                      QByteArray::number(png.size()) + "\r\n\r\n" + png);
                        socket->disconnectFromHost();
                    });
                    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
        }
        return server_.serverPort();
    }
    Q_INVOKABLE QStringList requested() const { return requested_; }
    // The pointer's shape over the window of `item`, as the window last set it.
    Q_INVOKABLE int cursorShape(QQuickItem* item) const {
        return torvane::testing::windowCursorShape(item);
    }

private:
    QTcpServer server_;
    QStringList requested_;
};

class KitSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        qmlRegisterType<TranscriptModel>("KitTest", 1, 0, "TranscriptModel");
        qmlRegisterType<KitProbe>("KitTest", 1, 0, "KitProbe");
    }
};

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    KitSetup setup;
    return quick_test_main_with_setup(argc, argv, "kit_views", TORVANE_KIT_VIEW_TESTS, &setup);
}

#include "KitViewsMain.moc"
