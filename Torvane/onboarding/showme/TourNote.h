#pragma once
// The pretend document of the walkthrough's show-me step: a word-processor page that types a
// short note, opens a comments column in which a colleague's comment arrives, and lets the user
// drag across the comment to select it and hand it to the product. It owns the fixed text (its
// lines rendered once from Markdown by the app's one renderer), the typing progress and its
// human-like pauses, the flags the opening steps through, the layout the view and the step's
// controller share, and the comment's selection rules.
//
// Counts are whole characters (grapheme clusters) of the rendered text, the comment's stops too:
// a stop lies on every character boundary of the comment, and a selection of stops is a
// selection of whole characters; UTF-16 offsets, where the views need them, are derived from the
// boundaries.
//
// Waits are on the injected timer source, pauses drawn from the injected random source; every
// property notifies only on a real change. GUI thread only.

#include "Torvane/insitu/handoff/InSituHandOff.h"
#include "Torvane/messages/StyledText.h"
#include "Torvane/onboarding/demos/DemoRun.h"
#include "Torvane/runtime/TimerSource.h"

#include <QFont>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane::onboarding::showme {

class TourNote : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The show-me step makes the one document.")
    Q_PROPERTY(QSizeF size READ size NOTIFY sizeChanged)
    Q_PROPERTY(bool commentsOpen READ commentsOpen NOTIFY commentsOpenChanged)
    Q_PROPERTY(bool commentIn READ commentIn NOTIFY commentInChanged)
    Q_PROPERTY(int typed READ typed NOTIFY typedChanged)
    Q_PROPERTY(bool isTyping READ isTyping NOTIFY isTypingChanged)
    // Seconds on the timer source's clock.
    Q_PROPERTY(double lastKeyAt READ lastKeyAt NOTIFY lastKeyAtChanged)
    Q_PROPERTY(bool selectable READ selectable NOTIFY selectableChanged)
    // Below zero: none.
    Q_PROPERTY(double selectableSince READ selectableSinceOrNone NOTIFY selectableSinceChanged)
    Q_PROPERTY(bool touched READ touched NOTIFY touchedChanged)
    Q_PROPERTY(bool awaitsContinue READ awaitsContinue NOTIFY awaitsContinueChanged)
    // The selected stops; both -1 while nothing is selected.
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(int selectionLower READ selectionLower NOTIFY selectionChanged)
    Q_PROPERTY(int selectionUpper READ selectionUpper NOTIFY selectionChanged)
    Q_PROPERTY(double commentTop READ commentTop WRITE setCommentTop NOTIFY commentTopChanged)
    Q_PROPERTY(double targetTop READ targetTop WRITE setTargetTop NOTIFY targetTopChanged)
    Q_PROPERTY(bool faceShown READ faceShown NOTIFY faceShownChanged)
    Q_PROPERTY(bool facePressed READ facePressed NOTIFY facePressedChanged)
    Q_PROPERTY(double faceLean READ faceLean NOTIFY faceLeanChanged)
    Q_PROPERTY(bool opened READ opened NOTIFY openedChanged)
    Q_PROPERTY(bool hasHalfwayFrame READ hasHalfwayFrame NOTIFY lineFramesChanged)
    Q_PROPERTY(double halfwayBottom READ halfwayBottom NOTIFY lineFramesChanged)
    // Derived from the size and the comments column.
    Q_PROPERTY(double pageWidth READ pageWidth NOTIFY layoutChanged)
    Q_PROPERTY(double textWidth READ textWidth NOTIFY layoutChanged)
    Q_PROPERTY(double pageX READ pageX NOTIFY layoutChanged)
    Q_PROPERTY(double commentX READ commentX NOTIFY layoutChanged)
    Q_PROPERTY(double targetX READ targetX NOTIFY layoutChanged)
    Q_PROPERTY(QPointF origin READ origin NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList stops READ stopList NOTIFY layoutChanged)
    Q_PROPERTY(int currentLine READ currentLine NOTIFY typedChanged)
    Q_PROPERTY(QPointF face READ face NOTIFY faceChanged)
    Q_PROPERTY(QPointF facePoint READ facePoint NOTIFY facePointChanged)
    // The fixed texts and fonts the view draws with.
    Q_PROPERTY(int lineCount READ lineCount CONSTANT)
    Q_PROPERTY(QString targetLine READ targetLineText CONSTANT)
    Q_PROPERTY(QFont font READ font CONSTANT)
    Q_PROPERTY(QFont titleFont READ titleFont CONSTANT)
    Q_PROPERTY(QFont nameFont READ nameFont CONSTANT)
    Q_PROPERTY(double lineSpacing READ lineSpacing CONSTANT)

public:
    // The requests the document lists, in order.
    static constexpr std::array<std::string_view, 5> examples{
        "prep me for my 2pm",
        "file all the receipts I need to",
        "fill this spreadsheet out with the numbers",
        "every morning, tell me who I forgot to text back",
        "pay for all the bills my annoying roommate bothers me about",
    };
    // The Ask bar's example prompts: the first three requests.
    static std::span<const std::string_view> barExamples() { return {examples.data(), 3}; }

    // Layout, in points.
    static constexpr double titleBarHeight = 30;
    static constexpr double maxPageWidth = 720;
    static constexpr double pageTop = 48;
    static constexpr double sideRoom = 20;
    static constexpr double margin = 56;
    static constexpr double commentWidth = 280;
    static constexpr double commentGap = 16;
    static constexpr double commentPadding = 14;
    static constexpr double titleHeight = 32;
    static constexpr double lineHeight = 19;
    static constexpr double examplePause = 0.35;

    // The document's fixed text, built once.
    struct Text {
        std::vector<QString> source;
        // Each line rendered, and the UTF-16 offset of each of its character boundaries (one
        // more than the line has characters).
        std::vector<messages::StyledText> lines;
        std::vector<std::vector<int>> boundaries;
        std::set<int> readingPauses;
        std::set<int> exampleLines;
        int halfwayLine = 0;
        int halfway = 0;
        int length = 0;
        int commentLine = 0;
        QString targetLine;
        // The comment's characters and their boundaries in UTF-16 units.
        std::vector<int> targetBoundaries;
        int firstWordEnd = 0;
        int lastWordStart = 0;
        // The x offset of each character boundary of the comment in `font`.
        std::vector<double> edges;
        double lineSpacing = 0;
    };
    static const Text& text();
    static QFont font();
    static QFont titleFont();
    static QFont nameFont();
    static int length() { return text().length; }
    static int halfway() { return text().halfway; }
    static int halfwayLine() { return text().halfwayLine; }
    static int commentLine() { return text().commentLine; }
    static std::pair<int, int> clickRange() {
        return {0, static_cast<int>(text().targetBoundaries.size()) - 1};
    }
    // The pause after one character while typing, from uniform draws in [0, 1).
    static double delayAfter(const QString& character, const std::function<double()>& uniform);
    // The x offset of each character boundary of `text` drawn in `font`: one more than the text
    // has whole characters, a character of several code units (a combining mark, an emoji)
    // counting once.
    static std::vector<double> edgesOf(const QString& text, const QFont& font);
    // Whether the caret shows `elapsed` seconds after the last character.
    static bool caretOn(double elapsed);

    struct Dependencies {
        // The typing's waits and the clock of `lastKeyAt` and `selectableSince`; required.
        std::shared_ptr<runtime::TimerSource> timers;
        // Uniform draws in [0, 1) for the pauses; a standard generator when none.
        std::function<double()> random;
    };

    explicit TourNote(Dependencies deps, QObject* parent = nullptr);
    ~TourNote() override;

    // ---- state ----
    QSizeF size() const { return size_; }
    void setSize(QSizeF size);
    bool commentsOpen() const { return commentsOpen_; }
    void setCommentsOpen(bool open);
    bool commentIn() const { return commentIn_; }
    void setCommentIn(bool in);
    int typed() const { return typed_; }
    void setTyped(int typed);
    bool isTyping() const { return isTyping_; }
    double lastKeyAt() const { return lastKeyAt_; }
    bool selectable() const { return selectable_; }
    void setSelectable(bool selectable);
    std::optional<double> selectableSince() const { return selectableSince_; }
    bool touched() const { return touched_; }
    bool awaitsContinue() const { return awaitsContinue_; }
    void setAwaitsContinue(bool awaits);
    const std::optional<std::pair<int, int>>& selection() const { return selection_; }
    bool hasSelection() const { return selection_.has_value(); }
    int selectionLower() const { return selection_ ? selection_->first : -1; }
    int selectionUpper() const { return selection_ ? selection_->second : -1; }
    double commentTop() const { return commentTop_; }
    void setCommentTop(double top);
    double targetTop() const { return targetTop_; }
    void setTargetTop(double top);
    bool faceShown() const { return faceShown_; }
    void setFaceShown(bool shown);
    bool facePressed() const { return facePressed_; }
    void setFacePressed(bool pressed);
    double faceLean() const { return faceLean_; }
    void setFaceLean(double lean);
    bool opened() const { return opened_; }
    void setOpened(bool opened);
    const std::map<int, QRectF>& lineFrames() const { return lineFrames_; }
    // The view's measure of line `index` (the comment's line also gives `commentTop`).
    Q_INVOKABLE void setLineFrame(int index, QRectF frame);

    // Not observed: the hand-off watcher the view asks about the pulse, and the actions.
    insitu::InSituHandOff* handOff = nullptr;
    std::function<void()> onContinue;
    std::function<void(const QString& text, int end)> onSelected;
    std::function<void()> onDeselected;

    // ---- derived ----
    double pageWidth() const;
    double textWidth() const { return pageWidth() - 2 * margin; }
    double pageX() const;
    double commentX() const { return pageX() + pageWidth() + commentGap; }
    double targetX() const { return commentX() + commentPadding; }
    QPointF origin() const { return {pageX() + margin, 88}; }
    std::vector<double> stops() const;
    QVariantList stopList() const;
    int currentLine() const;
    QPointF face() const;
    QPointF faceAfter(int index) const;
    // Where the face cursor sits: beside the current line once open and measured, else the
    // panel's centre.
    QPointF facePoint() const;
    // The revealed beginning of line `index` followed by the caret "|", drawn in the text's
    // colour when `caret` is true and clear when false (it keeps its width either way).
    Q_INVOKABLE QVariant shownLine(int index, bool caret) const;
    // The revealed characters of each line, as plain text.
    std::vector<QString> shown() const;
    // The comment's question, styled in `font`.
    Q_INVOKABLE QVariant targetStyled() const;
    Q_INVOKABLE bool caretShows(int index, double now) const;
    Q_INVOKABLE int indexAt(double x) const;
    // Seconds on the clock the document counts on.
    Q_INVOKABLE double clockNow() const;
    // The view's hand-off watcher answers whether its button waits for the pointer.
    Q_INVOKABLE bool handOffAwaitsPointer() const { return handOff && handOff->awaitsPointer(); }

    // ---- operations ----
    void reset();
    // Reveals characters until `typed` reaches `target` (or the text ends); false when `run`
    // was stopped, which leaves the last revealed character in place.
    QCoro::Task<bool> type(int target, demos::DemoRun& run);
    Q_INVOKABLE void drag(double from, double to);
    Q_INVOKABLE void letGo();
    // The view's continue button.
    Q_INVOKABLE void pressContinue();

    // The fixed texts, for the views.
    int lineCount() const { return static_cast<int>(text().lines.size()); }
    QString targetLineText() const { return text().targetLine; }
    double lineSpacing() const { return text().lineSpacing; }
    bool hasHalfwayFrame() const { return lineFrames_.contains(text().halfwayLine); }
    double halfwayBottom() const;

signals:
    void sizeChanged();
    void commentsOpenChanged();
    void commentInChanged();
    void typedChanged();
    void isTypingChanged();
    void lastKeyAtChanged();
    void selectableChanged();
    void selectableSinceChanged();
    void touchedChanged();
    void awaitsContinueChanged();
    void selectionChanged();
    void commentTopChanged();
    void targetTopChanged();
    void faceShownChanged();
    void facePressedChanged();
    void faceLeanChanged();
    void openedChanged();
    void lineFramesChanged();
    void layoutChanged();
    void faceChanged();
    void facePointChanged();

private:
    void setIsTyping(bool typing);
    void setTouched(bool touched);
    void setSelection(std::optional<std::pair<int, int>> selection);
    void setSelectableSince(std::optional<double> since);
    void setLastKeyAt(double at);
    double selectableSinceOrNone() const { return selectableSince_.value_or(-1); }
    double uniform();
    // Tells the face's and the face cursor's points when they moved.
    void placeFace();

    Dependencies deps_;
    QSizeF size_{900, 640};
    bool commentsOpen_ = false;
    bool commentIn_ = false;
    int typed_ = 0;
    bool isTyping_ = false;
    double lastKeyAt_ = -1e9;
    bool selectable_ = false;
    std::optional<double> selectableSince_;
    bool touched_ = false;
    bool awaitsContinue_ = false;
    std::optional<std::pair<int, int>> selection_;
    double commentTop_ = 0;
    double targetTop_ = 0;
    bool faceShown_ = false;
    bool facePressed_ = false;
    double faceLean_ = 0;
    bool opened_ = false;
    std::map<int, QRectF> lineFrames_;
    std::optional<int> dragStart_;
    QPointF face_;
    QPointF facePoint_;
};

} // namespace torvane::onboarding::showme
