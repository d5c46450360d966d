// The desktop app's entry: one instance per user, the app's look, and the application object.

#include "Torvane/chat/ComposerAttachment.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/MessageLinks.h"
#include "Torvane/kit/WidgetPalette.h"
#include "Torvane/onboarding/OnboardingSettings.h"
#include "Torvane/runs/ArtifactFileWindow.h"
#include "Torvane/runs/ArtifactPages.h"
#include "Torvane/session/router/NativePlatformRouter.h"
#include "Torvane/settings/experiments/ExperimentsPages.h"
#include "Torvane/settings/sections/SettingsSections.h"
#include "Torvane/settings/versions/VersionsPages.h"
#include "Torvane/shell/AppDelegate.h"
#include "Torvane/shell/AppIcon.h"
#include "Torvane/shell/CommandLine.h"
#include "Torvane/shell/ExperimentsEnvironment.h"
#include "Torvane/shell/FrameTrace.h"
#include "Torvane/shell/SingleInstance.h"
#include "Torvane/shell/TorvaneApp.h"
#include "Torvane/suggestions/SuggestionPages.h"
#include "platform/loginitem/LoginItem.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Home_PeekPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_VersionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_ExperimentsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SuggestionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv) {
    using namespace torvane::shell;
    {
        // Help, the version and setup answer without starting the app, so they need no display.
        QStringList arguments;
        for (int i = 1; i < argc; ++i) {
            arguments << QString::fromLocal8Bit(argv[i]);
        }
        QTextStream out(stdout);
        QTextStream err(stderr);
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        if (const auto status =
                CommandLine::answer(arguments, program, torvane::platform::AppBundle::main(),
                                    CommandLine::SetupLocations::forCurrentUser(), out, err)) {
            return *status;
        }
    }
    QApplication::setApplicationName(QStringLiteral("Torvane"));
    QApplication::setOrganizationName(QStringLiteral("Torvane"));
    QApplication::setDesktopFileName(QStringLiteral("torvane"));
    // Artifact pages are web views, but the web engine is not started here: it loads with the
    // first page (Torvane.Runs.Web). What its start-up before the application object would set up
    // is a shared OpenGL context, which with every view on Qt Quick's software renderer nothing
    // uses; creating it mapped Mesa's software OpenGL into every session.
    torvane::runs::ArtifactPages::chooseRenderer();
    QApplication app(argc, argv);
    // The tray icon stays when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    QApplication::setWindowIcon(AppIcon::icon());

    QStringList arguments = QApplication::arguments().mid(1);
    const bool afterInstall = arguments.removeAll(QStringLiteral("--after-install")) > 0;
    // The login entry marks its start; the mark goes to a running copy with the rest, where a
    // start with arguments brings no window forward.
    const bool atLogin =
        arguments.contains(QLatin1String(torvane::platform::AutostartLoginItem::launchArgument));
    SingleInstance instance(SingleInstance::defaultPath());
    // A copy that an install started waits for the old one instead of handing over to it.
    if (!afterInstall && instance.handOff(arguments)) {
        return 0;
    }
    // Drafts live as long as the app: images it wrote for a run that ended are nobody's now.
    torvane::chat::ComposerAttachments::removeLeftovers();

    torvane::shell::FrameTrace::installIfEnabled();
    torvane::messages::useAppStyle();
    // The widgets (the tray and its menus) follow the views' theme.
    torvane::messages::applyWidgetTheme();

    AppDelegate delegate(AppDelegate::Dependencies::current(&instance));
    // Links in message text open the app's own documents from the folders the host may open.
    torvane::messages::MessageLinks::shared().setOpenableFolders(
        [&delegate] { return delegate.session().platform().openableFolders(); });
    // The Settings window's sections take their places before any window is made.
    torvane::settings::registerSections();
    torvane::onboarding::registerSettingsSections();
    torvane::suggestions::registerPages();
    torvane::settings::versions::registerPages();
    torvane::settings::experiments::registerPages();
    torvane::shell::useExperimentsEnvironment();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    torvane::runs::ArtifactPages::prepare(engine);
    // Web pages on disk that message links name open in the app's page windows.
    torvane::messages::MessageLinks::shared().setPageOpener([&engine](const QString& path) {
        return torvane::runs::ArtifactFileWindow::open(engine, QUrl::fromLocalFile(path)) !=
               torvane::runs::ArtifactFileWindow::Outcome::refused;
    });
    TorvaneApp torvane(delegate, engine);

    QObject::connect(&instance, &SingleInstance::received, &torvane,
                     [&](const QStringList& handed) {
                         // A start without links asks for the app itself.
                         if (handed.isEmpty()) {
                             delegate.showHome();
                         }
                         delegate.open(handed);
                     });

    // Quitting from the terminal or the session goes through the same deferred quit.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &torvane, [&] {
            char byte = 0;
            [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
            torvane.quit();
        });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }

    torvane.start({.atLogin = atLogin, .trayAvailable = TrayMenu::trayAvailable()});
    QObject::connect(&delegate, &AppDelegate::launched, &delegate,
                     [&delegate, arguments] { delegate.open(arguments); });
    const int status = QApplication::exec();
    // Page windows go while the engine that made them still stands.
    torvane::runs::ArtifactFileWindow::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The drafts are gone with the app, and the images written for them with them.
    torvane::chat::ComposerAttachments::removeLeftovers();
    return status;
}
