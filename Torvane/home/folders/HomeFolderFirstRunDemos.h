#pragma once
// The folder first run's two looping demos and the scene they share: a small pretend Home window
// with a folder sidebar ("FOLDERS" with an optional plus button, folders with a coloured glyph, a
// name, an optional caret and a count) and placeholder chat rows (a dot and two bars). One layout
// value gives every position from the stage's size, so the scene fits the choice cards' stage and
// the confirmation's wider one. The automatic-sort demo pops three folders in and lets the
// product's pointer file every row into one; the manual demo adds a folder with the plus button,
// names it and drags the second row onto it.
//
// The states are the demos' scripts for a DemoStage: their short releases (a button coming back
// up, a highlight going off) are timers the state owns and cancels when it goes, never tasks that
// outlive it. GUI thread only.

#include "Torvane/home/folders/HomeFolderCopy.h"
#include "Torvane/onboarding/demos/DemoCursor.h"
#include "Torvane/onboarding/demos/DemoMotion.h"
#include "Torvane/onboarding/demos/DemoScript.h"
#include "Torvane/runtime/TimerSource.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace torvane::home {

// Where everything of the pretend window lies on a stage of `size`, in points from the stage's
// top-left corner.
struct FirstRunLayout {
    static constexpr double sidebarWidth = 112;
    static constexpr double titleBar = 22;
    static constexpr double rowPitch = 26;
    static constexpr double folderPitch = 21;

    QSizeF size;

    constexpr QRectF window() const {
        const double w = size.width() - 32 < 420 ? size.width() - 32 : 420;
        return {(size.width() - w) / 2, 14, w, size.height() - 30};
    }
    constexpr double top() const { return window().top() + titleBar; }
    constexpr QRectF header() const { return {window().left() + 6, top() + 8, 100, 18}; }
    constexpr QRectF folder(int i) const {
        return {header().left(), header().bottom() + 3 + folderPitch * i, header().width(), 18};
    }
    constexpr QRectF row(int i) const {
        const double x = window().left() + sidebarWidth + 8;
        return {x, top() + 8 + rowPitch * i, window().right() - 8 - x, 24};
    }
    constexpr int rowCount() const {
        const int fit = static_cast<int>((size.height() - 70) / rowPitch);
        return fit > 3 ? fit : 3;
    }
    constexpr QPointF plus() const { return {header().right() - 11.5, header().center().y() + 1}; }
};

// The lengths of a placeholder row's two bars, as shares of its text column.
struct FirstRunRowBars {
    double title = 0;
    double subtitle = 0;
    friend constexpr bool operator==(const FirstRunRowBars&, const FirstRunRowBars&) = default;
};
constexpr FirstRunRowBars firstRunRowBars(int index) {
    const int i = index < 0 ? 0 : index;
    return {((i * 37) % 40 + 55) / 100.0, ((i * 23) % 25 + 70) / 100.0};
}
// A row's text column: its width less its margins, its dot and the space after the dot.
constexpr double firstRunTextColumn(double rowWidth) {
    return rowWidth - 25;
}

// A demo folder's glyph colour: entry `index` modulo the palette's count, or the secondary
// colour when the palette has none (nothing to take a modulo of).
QColor firstRunFolderColor(const std::vector<QColor>& palette, std::int64_t index,
                           const QColor& secondary);

// Whether the blinking caret shows at `seconds` past the reference date (the start of 2001, UTC):
// shown for 0.4 s, hidden for 0.4 s, on one grid for every caret.
bool firstRunCaretShown(double seconds);
// The seconds until the caret next turns.
double firstRunCaretUntilTurn(double seconds);

// The layout, the bars and the colours for the scene's QML pieces.
class FirstRunKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QRectF window(QSizeF size) { return FirstRunLayout{size}.window(); }
    Q_INVOKABLE static QRectF header(QSizeF size) { return FirstRunLayout{size}.header(); }
    Q_INVOKABLE static QRectF folder(QSizeF size, int i) { return FirstRunLayout{size}.folder(i); }
    Q_INVOKABLE static QRectF row(QSizeF size, int i) { return FirstRunLayout{size}.row(i); }
    Q_INVOKABLE static int rowCount(QSizeF size) { return FirstRunLayout{size}.rowCount(); }
    Q_INVOKABLE static double titleBar(double rowWidth, int index) {
        return firstRunTextColumn(rowWidth) * firstRunRowBars(index).title;
    }
    Q_INVOKABLE static double subtitleBar(double rowWidth, int index) {
        return firstRunTextColumn(rowWidth) * firstRunRowBars(index).subtitle;
    }
    // The glyph colour of `index` under the palette named, for the appearance.
    Q_INVOKABLE static QColor folderColor(const QString& palette, qint64 index, bool dark,
                                          const QColor& accent, const QColor& secondary);
};

// The caret's blink on the wall clock's 0.4 s grid, stepped by the given timers while it shows.
class FirstRunCaret : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit FirstRunCaret(QObject* parent = nullptr);
    ~FirstRunCaret() override;
    // The wall clock in seconds past the reference date, and the timers; tests hand their own.
    void setClock(std::function<double()> clock, std::shared_ptr<runtime::TimerSource> timers);

    bool active() const { return active_; }
    void setActive(bool active);
    bool shown() const { return shown_; }

signals:
    void activeChanged();
    void shownChanged();

private:
    void step();
    void stop();

    std::function<double()> clock_;
    std::shared_ptr<runtime::TimerSource> timers_;
    std::optional<runtime::TimerSource::TimerId> timer_;
    bool active_ = false;
    bool shown_ = true;
};

// The short releases a demo's state owns: each is one timer, cancelled when the state goes.
class FirstRunSideTasks {
public:
    FirstRunSideTasks() = default;
    FirstRunSideTasks(const FirstRunSideTasks&) = delete;
    FirstRunSideTasks& operator=(const FirstRunSideTasks&) = delete;
    ~FirstRunSideTasks();
    void after(const std::shared_ptr<runtime::TimerSource>& timers, double seconds,
               std::function<void()> change);
    std::size_t pending() const { return tasks_.size(); }

private:
    struct Task {
        std::shared_ptr<runtime::TimerSource> timers;
        runtime::TimerSource::TimerId timer = 0;
    };
    std::map<std::uint64_t, Task> tasks_;
    std::uint64_t next_ = 0;
};

// The automatic-sort demo.
class HomeFolderSortDemoState : public onboarding::demos::DemoScript {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY sizeChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoCursor* cursor READ cursor CONSTANT)
    Q_PROPERTY(int shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QVariantList counts READ countList NOTIFY countsChanged)
    // The folder drawn as the drop target, -1 for none.
    Q_PROPERTY(int hit READ hitIndex NOTIFY hitChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion hitMotion READ hitMotion NOTIFY hitChanged)
    // Per row: the folder it flies into, -1 while it rests; and whether it has faded out.
    Q_PROPERTY(QVariantList flying READ flyingList NOTIFY flyingChanged)
    Q_PROPERTY(
        torvane::onboarding::demos::DemoMotion flyingMotion READ flyingMotion NOTIFY flyingChanged)
    Q_PROPERTY(QVariantList gone READ goneList NOTIFY goneChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion goneMotion READ goneMotion NOTIFY goneChanged)

public:
    struct SampleFolder {
        std::string_view name;
        int color;
    };
    static constexpr std::array<SampleFolder, 3> folders{
        {{HomeFolderCopy::Demo::sortFolders[0], 3},
         {HomeFolderCopy::Demo::sortFolders[1], 4},
         {HomeFolderCopy::Demo::sortFolders[2], 6}}};
    static constexpr std::array<int, 7> order{0, 2, 1, 0, 2, 1, 0};
    static constexpr onboarding::demos::DemoMotion flight =
        onboarding::demos::DemoMotion::cubic(0.45, 0.05, 0.25, 1, 0.55);
    static constexpr onboarding::demos::DemoMotion fadeInto =
        onboarding::demos::DemoMotion::easeOut(0.3);
    static constexpr onboarding::demos::DemoMotion hitOn =
        onboarding::demos::DemoMotion::easeOut(0.12);
    static constexpr onboarding::demos::DemoMotion hitOff =
        onboarding::demos::DemoMotion::easeOut(0.2);
    // One pass of `play`, and from one start of it to the next on the first run's stage.
    static constexpr double passSeconds(int rows) { return 1.58 + 1.06 * rows; }
    static constexpr double loopSeconds(int rows) { return 4.26 + 1.06 * rows; }

    explicit HomeFolderSortDemoState(QObject* parent = nullptr);

    QSizeF size() const { return layout_.size; }
    void setSize(QSizeF size);
    const FirstRunLayout& layout() const { return layout_; }
    int rowCount() const { return layout_.rowCount(); }
    onboarding::demos::DemoCursor* cursor() const { return cursor_; }
    int shown() const { return shown_; }
    const std::array<int, 3>& counts() const { return counts_; }
    QVariantList countList() const;
    std::optional<int> hit() const { return hit_; }
    int hitIndex() const { return hit_.value_or(-1); }
    onboarding::demos::DemoMotion hitMotion() const { return hitMotion_; }
    const std::map<int, int>& flying() const { return flying_; }
    QVariantList flyingList() const;
    onboarding::demos::DemoMotion flyingMotion() const { return flyingMotion_; }
    const std::set<int>& gone() const { return gone_; }
    QVariantList goneList() const;
    onboarding::demos::DemoMotion goneMotion() const { return goneMotion_; }
    std::size_t sideTasks() const { return sideTasks_.pending(); }
    // The sample folder `k`'s name and colour index.
    Q_INVOKABLE QString folderName(int k) const;
    Q_INVOKABLE int folderColor(int k) const;

    void reset() override;
    void finish() override;
    QCoro::Task<> play(onboarding::demos::DemoRun& run) override;

signals:
    void sizeChanged();
    void shownChanged();
    void countsChanged();
    void hitChanged();
    void flyingChanged();
    void goneChanged();

private:
    void setShown(int shown);
    void setHit(std::optional<int> hit, onboarding::demos::DemoMotion motion);

    FirstRunLayout layout_{{286, 214}};
    onboarding::demos::DemoCursor* cursor_;
    int shown_ = 0;
    std::array<int, 3> counts_{0, 0, 0};
    std::optional<int> hit_;
    onboarding::demos::DemoMotion hitMotion_;
    std::map<int, int> flying_;
    onboarding::demos::DemoMotion flyingMotion_;
    std::set<int> gone_;
    onboarding::demos::DemoMotion goneMotion_;
    FirstRunSideTasks sideTasks_;
};

// The manual-organize demo.
class HomeFolderDragDemoState : public onboarding::demos::DemoScript {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY sizeChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoCursor* cursor READ cursor CONSTANT)
    Q_PROPERTY(bool plusPressed READ plusPressed NOTIFY plusPressedChanged)
    // The new folder is drawn (with a name that may still be empty).
    Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY folderNameChanged)
    Q_PROPERTY(QString folderName READ folderNameText NOTIFY folderNameChanged)
    Q_PROPERTY(bool isTyping READ isTyping NOTIFY isTypingChanged)
    // The count in decimal digits; empty for none.
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    Q_PROPERTY(bool isHit READ isHit NOTIFY isHitChanged)
    Q_PROPERTY(
        torvane::onboarding::demos::DemoMotion isHitMotion READ isHitMotion NOTIFY isHitChanged)
    Q_PROPERTY(bool dragged READ dragged NOTIFY draggedChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion draggedMotion READ draggedMotion NOTIFY
                   draggedChanged)
    Q_PROPERTY(bool dropped READ dropped NOTIFY droppedChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion droppedMotion READ droppedMotion NOTIFY
                   droppedChanged)
    Q_PROPERTY(int draggedRow READ draggedRow CONSTANT)

public:
    static constexpr int row = 1;
    static constexpr std::string_view madeName = HomeFolderCopy::Demo::madeFolder;
    static constexpr onboarding::demos::DemoMotion carry =
        onboarding::demos::DemoMotion::cubic(0.3, 0.25, 0.2, 1, 0.9);
    static constexpr double passSeconds = 3.96;

    explicit HomeFolderDragDemoState(QObject* parent = nullptr);

    QSizeF size() const { return layout_.size; }
    void setSize(QSizeF size);
    const FirstRunLayout& layout() const { return layout_; }
    int rowCount() const { return layout_.rowCount(); }
    onboarding::demos::DemoCursor* cursor() const { return cursor_; }
    bool plusPressed() const { return plusPressed_; }
    const std::optional<QString>& folderName() const { return folderName_; }
    bool hasFolder() const { return folderName_.has_value(); }
    QString folderNameText() const { return folderName_.value_or(QString()); }
    bool isTyping() const { return isTyping_; }
    const std::optional<int>& count() const { return count_; }
    QString countText() const { return count_ ? QString::number(*count_) : QString(); }
    bool isHit() const { return isHit_; }
    onboarding::demos::DemoMotion isHitMotion() const { return isHitMotion_; }
    bool dragged() const { return dragged_; }
    onboarding::demos::DemoMotion draggedMotion() const { return draggedMotion_; }
    bool dropped() const { return dropped_; }
    onboarding::demos::DemoMotion droppedMotion() const { return droppedMotion_; }
    int draggedRow() const { return row; }
    std::size_t sideTasks() const { return sideTasks_.pending(); }

    // Where the lifted row's centre goes: onto the folder's centre.
    QPointF liftShift() const;
    // The shift of row `i` at rest: up one pitch after the dropped row.
    double restShift(int i) const;

    void reset() override;
    void finish() override;
    QCoro::Task<> play(onboarding::demos::DemoRun& run) override;

signals:
    void sizeChanged();
    void plusPressedChanged();
    void folderNameChanged();
    void isTypingChanged();
    void countChanged();
    void isHitChanged();
    void draggedChanged();
    void droppedChanged();

private:
    void setPlusPressed(bool pressed);
    void setFolderName(const std::optional<QString>& name);
    void setTyping(bool typing);
    void setCount(std::optional<int> count);
    void setHit(bool hit, onboarding::demos::DemoMotion motion = {});
    void setDragged(bool dragged, onboarding::demos::DemoMotion motion = {});
    void setDropped(bool dropped, onboarding::demos::DemoMotion motion = {});

    FirstRunLayout layout_{{286, 214}};
    onboarding::demos::DemoCursor* cursor_;
    bool plusPressed_ = false;
    std::optional<QString> folderName_;
    bool isTyping_ = false;
    std::optional<int> count_;
    bool isHit_ = false;
    onboarding::demos::DemoMotion isHitMotion_;
    bool dragged_ = false;
    onboarding::demos::DemoMotion draggedMotion_;
    bool dropped_ = false;
    onboarding::demos::DemoMotion droppedMotion_;
    FirstRunSideTasks sideTasks_;
};

} // namespace torvane::home
