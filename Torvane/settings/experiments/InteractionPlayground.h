#pragma once
// The experiments page's model: the page's controls read and write the app's shared models
// through it, so that each write reports what the Part's analytics say and nothing else, and the
// texts the rows show are decided here. It keeps no setting of its own: every value lives in the
// model that owns it (the flags, the just-in-time model, the ambient marks, the chat folders,
// the thread pane), which stores it at once.
//
// The page sets `session` (the app session, for its pointer-overlay, walkthrough, just-in-time,
// suggestion and folder models and its setup replay) and `context` (the settings' analytics).
// The app's flags and announcements are above this area: the app hands them in through
// `useEnvironment` before the first window; without them the location stays on the list and
// "Show" does nothing. The ambient marks and thread pane are the process's shared ones unless
// the environment names others.
//
// GUI thread only.

#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/home/window/HomeThreadPane.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "Torvane/settings/SettingsContext.h"
#include "Torvane/settings/experiments/ExperimentsText.h"
#include "Torvane/suggestions/JustInTimeModel.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane::settings::experiments {

class InteractionPlayground : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Every property is final: no view redeclares one, so the views' compiled bindings read
    // them directly instead of through a lookup that allows for a redeclared one.
    Q_PROPERTY(QObject* session READ session WRITE setSession NOTIFY sessionChanged FINAL)
    Q_PROPERTY(torvane::settings::SettingsContext* context READ context WRITE setContext NOTIFY
                   contextChanged FINAL)
    // The models the rows bind to.
    Q_PROPERTY(torvane::suggestions::JustInTimeModel* justInTime READ justInTime NOTIFY
                   sessionChanged FINAL)
    Q_PROPERTY(torvane::insitu::AmbientMarks* ambient READ ambient CONSTANT FINAL)
    Q_PROPERTY(torvane::home::HomeThreadPane* pane READ pane CONSTANT FINAL)

    // ---- just-in-time and always-on ----
    // "list" or "window": where suggestions show now.
    Q_PROPERTY(QString location READ location NOTIFY locationChanged FINAL)
    Q_PROPERTY(bool alwaysOn READ alwaysOn NOTIFY alwaysOnChanged FINAL)
    Q_PROPERTY(QString alwaysOnHelp READ alwaysOnHelp NOTIFY locationChanged FINAL)
    Q_PROPERTY(bool glowsOnAsk READ glowsOnAsk NOTIFY glowsOnAskChanged FINAL)
    // Selected text goes with an Ask to the agent; the switch shows once the session hands the
    // setting's changes on to the hand-off.
    Q_PROPERTY(bool handsOffSelection READ handsOffSelection NOTIFY handsOffSelectionChanged FINAL)
    Q_PROPERTY(bool canHandOff READ canHandOff NOTIFY sessionChanged FINAL)
    Q_PROPERTY(QString reasoningLine READ reasoningLine NOTIFY diagnosticsChanged FINAL)
    Q_PROPERTY(QString screen READ screen NOTIFY diagnosticsChanged FINAL)
    Q_PROPERTY(QString lastAsk READ lastAsk NOTIFY lastAskChanged FINAL)
    Q_PROPERTY(QString markedCount READ markedCount NOTIFY markedChanged FINAL)
    // One entry per marked suggestion: {id, quote, title, message}.
    Q_PROPERTY(QVariantList marked READ marked NOTIFY markedChanged FINAL)

    // ---- Home organization ----
    Q_PROPERTY(bool homeEnabled READ homeEnabled NOTIFY organizationChanged FINAL)
    // The link is up and a folder snapshot is loaded.
    Q_PROPERTY(bool homeUsable READ homeUsable NOTIFY organizationChanged FINAL)
    Q_PROPERTY(QString palette READ palette NOTIFY organizationChanged FINAL)
    // "manual" or "auto".
    Q_PROPERTY(QString folderMode READ folderMode NOTIFY organizationChanged FINAL)
    Q_PROPERTY(bool autoRunning READ autoRunning NOTIFY organizationChanged FINAL)
    Q_PROPERTY(bool autoFailed READ autoFailed NOTIFY organizationChanged FINAL)
    Q_PROPERTY(QString autoLine READ autoLine NOTIFY organizationChanged FINAL)
    Q_PROPERTY(int threshold READ threshold NOTIFY organizationChanged FINAL)
    Q_PROPERTY(QString dueNote READ dueNote NOTIFY organizationChanged FINAL)

    // ---- testing ----
    Q_PROPERTY(QString setupLine READ setupLine NOTIFY setupChanged FINAL)
    Q_PROPERTY(bool setupFailed READ setupFailed NOTIFY setupChanged FINAL)
    Q_PROPERTY(bool dayStarting READ dayStarting NOTIFY dayChanged FINAL)
    Q_PROPERTY(QString dayLine READ dayLine NOTIFY dayChanged FINAL)
    Q_PROPERTY(
        bool hasLatestSuggestion READ hasLatestSuggestion NOTIFY hasLatestSuggestionChanged FINAL)
    Q_PROPERTY(bool canTryInSitu READ canTryInSitu NOTIFY sessionChanged FINAL)

public:
    // Where just-in-time suggestions show: the mode in force, the one the runtime's version
    // gives, and the user's override (none: the version's); `changed` is the notifier's signal
    // (a SIGNAL() text) told when the mode in force changes.
    struct Flags {
        QObject* notifier = nullptr;
        const char* changed = nullptr;
        std::function<contracts::JustInTimeShows()> current;
        std::function<contracts::JustInTimeShows()> fromVersion;
        std::function<void(std::optional<contracts::JustInTimeShows>)> setOverride;
    };
    // The app's announcements: whether one was seen or is due, and opening one at once.
    struct Announcements {
        QObject* notifier = nullptr;
        const char* changed = nullptr;
        std::function<bool(const std::string& id)> hasSeen;
        std::function<bool(const std::string& id)> isDue;
        std::function<void(const std::string& id)> show;
    };
    // What the page works on besides the session; ambient marks and pane: none is the
    // process's shared one.
    struct Environment {
        Flags flags;
        Announcements announcements;
        insitu::AmbientMarks* ambient = nullptr;
        home::HomeThreadPane* pane = nullptr;
    };
    // The environment of the pages made from now on (tests).
    static void useEnvironment(Environment environment);

    explicit InteractionPlayground(QObject* parent = nullptr);
    ~InteractionPlayground() override;

    QObject* session() const { return session_; }
    void setSession(QObject* session);
    SettingsContext* context() const { return context_; }
    void setContext(SettingsContext* context);

    suggestions::JustInTimeModel* justInTime() const { return justInTime_; }
    insitu::AmbientMarks* ambient() const { return &ambient_; }
    home::HomeThreadPane* pane() const { return &pane_; }

    QString location() const;
    bool alwaysOn() const;
    QString alwaysOnHelp() const;
    bool glowsOnAsk() const;
    bool handsOffSelection() const;
    bool canHandOff() const;
    QString reasoningLine() const;
    QString screen() const;
    QString lastAsk() const;
    QString markedCount() const;
    QVariantList marked() const;

    bool homeEnabled() const;
    bool homeUsable() const;
    QString palette() const;
    QString folderMode() const;
    bool autoRunning() const;
    bool autoFailed() const;
    QString autoLine() const;
    int threshold() const;
    QString dueNote() const;

    QString setupLine() const;
    bool setupFailed() const;
    bool dayStarting() const;
    QString dayLine() const;
    bool hasLatestSuggestion() const { return hasLatest_; }
    bool canTryInSitu() const;

    // ---- the controls' writes ----
    Q_INVOKABLE void pickLocation(const QString& mode);
    Q_INVOKABLE void setAlwaysOn(bool on);
    Q_INVOKABLE void setGlowsOnAsk(bool on);
    Q_INVOKABLE void setHandsOffSelection(bool on);
    Q_INVOKABLE void setHomeEnabled(bool on);
    Q_INVOKABLE void pickPalette(const QString& palette);
    Q_INVOKABLE void pickFolderMode(const QString& mode);
    Q_INVOKABLE void retryAuto();
    Q_INVOKABLE void showFirstRun();
    Q_INVOKABLE void setThreshold(int chats);
    Q_INVOKABLE void replaySetup();
    Q_INVOKABLE void startWalkthrough();
    Q_INVOKABLE void startDay();
    Q_INVOKABLE void triggerLatestSuggestion();
    Q_INVOKABLE void tryInSitu();
    // A slider is held (dragged) or let go: while held, its steps are stored in the ambient
    // marks' and pane's preferences without writing their file, which is written once at the
    // release (or when the page goes mid-drag).
    Q_INVOKABLE void holdWrites(bool held);

    // The choices' labels, for the pickers: {value, label} in order.
    Q_INVOKABLE static QVariantList locations();
    Q_INVOKABLE static QVariantList reasonings();
    Q_INVOKABLE static QVariantList markStyles();
    Q_INVOKABLE static QVariantList palettes();
    Q_INVOKABLE static QString sliderText(double value, const QString& unit);
    Q_INVOKABLE static QString percentText(double fraction);
    Q_INVOKABLE static QString pointsText(double width);

signals:
    void sessionChanged();
    void contextChanged();
    void locationChanged();
    void alwaysOnChanged();
    void glowsOnAskChanged();
    void handsOffSelectionChanged();
    void diagnosticsChanged();
    void lastAskChanged();
    void markedChanged();
    void organizationChanged();
    void setupChanged();
    void dayChanged();
    void hasLatestSuggestionChanged();

private slots:
    void flagsChanged();

private:
    contracts::JustInTimeShows shows() const;
    identity::NativeAnalytics& analytics() const;
    void refreshLatest();

    Flags flags_;
    Announcements announcements_;
    insitu::AmbientMarks& ambient_;
    home::HomeThreadPane& pane_;
    QPointer<QObject> session_;
    QPointer<SettingsContext> context_;
    QPointer<suggestions::JustInTimeModel> justInTime_;
    QPointer<suggestions::SuggestionsModel> suggestions_;
    QPointer<overlays::CursorInteractionModel> cursor_;
    QPointer<onboarding::walkthrough::FirstSuggestionOnboardingModel> walkthrough_;
    QPointer<home::HomeOrganization> organization_;
    std::vector<QMetaObject::Connection> connections_;
    bool hasLatest_ = false;
    bool holdsWrites_ = false;
};

} // namespace torvane::settings::experiments
