#pragma once
// The small decisions of the kit's views, kept apart from QML so that they can be checked on
// their own: the words of a hover-terms paragraph, the lines of a centred flow, where a tooltip
// opens and how wide its bubble is, what a share link field shows, and the source an inline
// error names when the user sends feedback about it. The views reach them through the QML
// singleton `MessageKit`.

#include <QFont>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace torvane::messages {

// One word of a hover-terms paragraph: a plain word, or a term (numbered in order of appearance)
// with the characters that follow its closing bracket up to the next space.
struct TermWord {
    QString text;
    std::optional<int> term;
    QString trailing;
    bool operator==(const TermWord&) const = default;
};
// The paragraph's markup: words separated by spaces (only " "), a term written in brackets and
// allowed to hold spaces; a "[" with no "]" after it is an ordinary character.
std::vector<TermWord> termWords(const QString& markup);

// The lines of a centred flow for an allowed width: each line the indices of its items, its width
// (items and the gaps between them) and its height. An item that does not fit after another
// starts a new line; the first item of a line always goes in, however wide.
struct FlowLine {
    std::vector<int> items;
    double width = 0;
    double height = 0;
};
struct FlowItem {
    double width = 0;
    double height = 0;
};
std::vector<FlowLine> flowLines(const std::vector<FlowItem>& items, double spacing,
                                std::optional<double> width);

// A tooltip opens below its anchor when asked to, or when less than the gap and one line's
// height (24) is left above the anchor in the visible area.
inline constexpr double tooltipLineHeight = 24;
bool tooltipOpensBelow(bool edgeBottom, double headroom, double gap);
// The width of a bubble's text wrapped at `maxWidth`: its widest line, rounded up, plus 2.
double tooltipTextWidth(const QString& text, const QFont& font, double maxWidth);

// What a share link field shows for a link: the link without any "https://".
QString shareLinkText(const QString& url);

// The source an inline error names: its file's name after the module part ("Module/File.qml")
// and the line.
QString feedbackSource(const QString& fileID, int line);

class MessageKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static MessageKit* create(QQmlEngine*, QJSEngine*);

    // [{text, term (-1 for a plain word), trailing}]
    Q_INVOKABLE static QVariantList termWords(const QString& markup);
    Q_INVOKABLE static bool tooltipOpensBelow(bool edgeBottom, double headroom, double gap);
    Q_INVOKABLE static double tooltipTextWidth(const QString& text, const QFont& font,
                                               double maxWidth);
    Q_INVOKABLE static QString shareLinkText(const QString& url);
    Q_INVOKABLE static QString feedbackSource(const QString& fileID, int line);
    // Replaces the clipboard's contents with the text.
    Q_INVOKABLE static void copy(const QString& text);
    // Opens a link through the app's one link rule (MessageLinks): web and mail addresses with
    // the default handler, files as the rule says; false, with nothing opened, for no valid
    // link and for any address the rule would first ask the user about.
    Q_INVOKABLE static bool openLink(const QString& url);
    // A file tile's click, by the file's path: a file the user is attaching now (`attaching`)
    // as MessageLinks::openAttaching says, a sent message's file through the rule; false when
    // nothing was opened or shown.
    Q_INVOKABLE static bool openFile(const QString& path, bool attaching);
    // Shows a file, selected, in the file manager; false when there is no such file.
    Q_INVOKABLE static bool revealFile(const QString& path);
    // Opens a share link the way openLink opens links, but only a web address (http, https):
    // false, and nothing opened, for any other.
    Q_INVOKABLE static bool openShareLink(const QString& url);
    // The face's hop: how long a stop waits for the ring to land, and a part's rise (0 to 1) at a
    // phase of the cycle.
    Q_INVOKABLE static double hopLandingWait(double secondsSinceStart);
    Q_INVOKABLE static double hopRise(double phase, double begin);
    // One user action under a control id and a surface.
    Q_INVOKABLE static void action(const QString& controlID, const QString& surface);
};

} // namespace torvane::messages
