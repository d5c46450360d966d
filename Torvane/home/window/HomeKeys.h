#pragma once
// The Home window's single-key commands: Escape leaves a text box or closes the open chat, the
// arrows move through the list, Return replies, E archives, Ctrl+Backspace deletes, Ctrl+Z undoes
// and Ctrl+= zooms in (the Command key of other desktops is Ctrl here). One application event
// filter sees every key press of the app, takes only the presses of its own window, and acts
// only while nothing covers the window and, but for Escape and Ctrl+=, no editable text box has
// the focus, so that typing is never taken over. Each key that acts is reported as a user action
// "HomeKeys.<name>" of the surface "home".
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

class QKeyEvent;

namespace torvane::home {

// One key press as the decision reads it: the key (as the keyboard layout produces it), the
// modifiers held and whether the key is held down.
struct HomeKeyPress {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool isAutoRepeat = false;
};

// What has the keyboard focus in the window.
enum class HomeTextBox {
    none,
    singleLine, // a one-line field, such as the search field: it keeps Escape
    multiLine,  // an editable multi-line text box
    composing,  // a multi-line box while an input method composes in it: it keeps Escape
};

// The state of the Home that the keys depend on.
struct HomeKeyContext {
    HomeTextBox box = HomeTextBox::none;
    bool editsSelectedItem = false; // an inline message edit is open for the selected item
    bool canZoomIn = false;
    bool showsThread = false;
    bool hasOpenChat = false;
    bool openChatHasChat = false;
    bool canArchiveOpenChat = false;
    bool offersUndo = false;
    // The control that has the keyboard answers keys of its own, as a row of a list does: the
    // arrows and Return (a property `answersListKeys` of the control), or Return alone
    // (`answersReturn`, a row that Return opens).
    bool focusAnswersArrows = false;
    bool focusAnswersReturn = false;
};

struct HomeKeyDecision {
    bool taken = false;
    // The action to run, none for a press that is taken and does nothing (a held key's repeats).
    std::optional<std::string> action;
    friend bool operator==(const HomeKeyDecision&, const HomeKeyDecision&) = default;
};

class HomeKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    // A sheet, dialog or other modal view covers the window: no key acts.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    // The Home's zoom: an object with the property `canZoomIn` and the method `zoomIn()`.
    Q_PROPERTY(QObject* zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // The folder first run's card while the folder model shows one: an object with the methods
    // `close()` (Escape) and `pressDefault()` (Return), which covers the Home for its keys.
    Q_PROPERTY(QObject* firstRun READ firstRun WRITE setFirstRun NOTIFY firstRunChanged)

public:
    explicit HomeKeys(QObject* parent = nullptr);
    ~HomeKeys() override;

    // The key table: what a press does in a given state.
    static HomeKeyDecision decide(const HomeKeyPress& press, const HomeKeyContext& context);
    // The box that has the focus when `focus` is the window's focus object.
    static HomeTextBox textBox(const QObject* focus);
    // Whether one of the window's popups is open: a menu, a dialog, a popover or a sheet; a
    // tooltip covers nothing.
    static bool popupOpen(const QWindow* window);
    // Takes the keyboard focus out of the window's text box when it is editable and empty (and
    // no input method composes in it), so that clicking a row of the Home's lists leaves an empty
    // composer or search box but never one that holds text. Any other focus stays.
    static void leaveEmptyBox(QWindow* window);

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);
    bool covered() const { return covered_; }
    void setCovered(bool covered);
    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    QObject* zoom() const { return zoom_; }
    void setZoom(QObject* zoom);

    // The keys of the folder first run's card: Escape is its close button, Return its stage's
    // default button (with or without the keypad's flag); anything else is none of its keys.
    enum class FirstRunKey { none, close, pressDefault };
    static FirstRunKey firstRunKey(const HomeKeyPress& press);

    QObject* firstRun() const { return firstRun_; }
    void setFirstRun(QObject* firstRun);

    // Handles one key press of the app; true when the Home took it.
    bool handle(QKeyEvent* event, QWindow* target);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void modelChanged();
    void windowChanged();
    void coveredChanged();
    void organizationChanged();
    void zoomChanged();
    void firstRunChanged();

private:
    HomeKeyContext context();
    // A sheet, dialog, menu or folder modal covers the window now.
    bool isCovered() const;
    void perform(const std::string& action);
    void updateFilter();

    QPointer<HomeModel> model_;
    QPointer<QWindow> window_;
    QPointer<HomeOrganization> organization_;
    QPointer<QObject> zoom_;
    QPointer<QObject> firstRun_;
    // The folder first run's card shows over the window.
    bool firstRunShows() const;
    bool covered_ = false;
    bool installed_ = false;
};

} // namespace torvane::home
