// Runs the message views' tests (Qt Quick Test) as a person drives them: pointer, keys and
// the clipboard, with the links' desktop simulated. QML reaches the rest through the
// singleton `Probe` of module MessagesTest.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/MessageLinks.h"
#include "tests/Torvane/messages/views/MessagesViewsProbe.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

namespace messages_views_test {

using namespace torvane::messages;
using torvane::platform::workspace::SimulatedWorkspace;

namespace {

SimulatedWorkspace* workspace = nullptr;

const QMimeData* clipboard() {
    return QGuiApplication::clipboard()->mimeData();
}

} // namespace

Probe::Probe()
    : defaults_(dir_.filePath(QStringLiteral("defaults.ini")))
    , analytics_(client_, defaults_, clock_, scheduler_, {}) {
    workspace = new SimulatedWorkspace;
    MessageLinks::shared().setWorkspace(std::unique_ptr<SimulatedWorkspace>(workspace));
    MessageTextView::setAnalytics(&analytics_);
}

Probe::~Probe() {
    MessageTextView::setAnalytics(nullptr);
}

QString Probe::clipboardText() const {
    return clipboard() ? clipboard()->text() : QString();
}

QString Probe::clipboardHtml() const {
    return clipboard() ? QString::fromUtf8(clipboard()->data(QStringLiteral("text/html")))
                       : QString();
}

QString Probe::clipboardRtf() const {
    return clipboard() ? QString::fromLatin1(clipboard()->data(QStringLiteral("text/rtf")))
                       : QString();
}

void Probe::markClipboard() const {
    QGuiApplication::clipboard()->setText(QStringLiteral("marker"));
}

QStringList Probe::workspaceCalls() const {
    QStringList out;
    for (const auto& call : workspace->calls()) {
        out << QString::fromStdString(call.what + " " + call.target);
    }
    return out;
}

void Probe::forgetWorkspaceCalls() {
    workspace = new SimulatedWorkspace;
    MessageLinks::shared().setWorkspace(std::unique_ptr<SimulatedWorkspace>(workspace));
}

QVariantMap Probe::lastAction() const {
    QVariantMap out;
    for (const auto& pending : analytics_.pending()) {
        if (pending.event != "ui_action") {
            continue;
        }
        out.clear();
        for (const auto& [key, value] : pending.properties) {
            if (value.is_string()) {
                out[QString::fromStdString(std::string(key))] =
                    QString::fromStdString(std::string(value.get_string()));
            } else if (value.is_int64()) {
                out[QString::fromStdString(std::string(key))] = qint64(value.get_int64());
            }
        }
    }
    return out;
}

int Probe::actionCount() const {
    int count = 0;
    for (const auto& pending : analytics_.pending()) {
        count += pending.event == "ui_action" ? 1 : 0;
    }
    return count;
}

bool Probe::hasBackground(MessageTextView* view) const {
    for (const auto& run : view->styledText().runs()) {
        if (run.attributes.background) {
            return true;
        }
    }
    return false;
}

QString Probe::foregroundAt(MessageTextView* view, int index) const {
    const auto* a = view->styledText().attributesAt(index);
    return a && a->foreground.custom ? a->foreground.custom->name() : QString();
}

int Probe::alignmentAt(MessageTextView* view, int index) const {
    const auto* a = view->styledText().attributesAt(index);
    return a && a->paragraph ? int(a->paragraph->alignment) : 0;
}

int Probe::applyCount(MessageTextView* view) const {
    return view->applyCount();
}

int Probe::lastChangeFrom(MessageTextView* view) const {
    return view->lastChange().from;
}

bool Probe::lastChangeWhole(MessageTextView* view) const {
    return view->lastChange().whole;
}

int Probe::measureCount(MessageTextView* view) const {
    return view->measureCount();
}

int Probe::cursorShape(QQuickItem* item) const {
    return int(item->cursor().shape());
}

QVariant Probe::boldText(const QString& words) const {
    TextAttributes bold;
    bold.font = {QGuiApplication::font().family(), QGuiApplication::font().pointSizeF(), true};
    return QVariant::fromValue(StyledText(words, bold));
}

} // namespace messages_views_test

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QGuiApplication app(argc, argv);
    messages_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "messages_views", TORVANE_VIEW_TESTS, &setup);
}

#include "moc_MessagesViewsProbe.cpp"
