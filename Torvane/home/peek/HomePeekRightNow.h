#pragma once
// What the peek shows above its composer: at most the first just-in-time suggestion for the
// window being worked in, and only while the peek is open, the walkthrough leaves the draft
// alone, no ask for the list is in flight and there is a suggestion at all. The view measures the
// row; while the peek is open the height sizes the peek's panel, while it is closed it is
// dropped. A choice on the row goes to the watcher, which takes the suggestion off its list for
// every choice but opening its thread.
//
// GUI thread only.

#include "Torvane/contracts/JustInTimeRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace torvane::suggestions {
class JustInTimeWatcher;
}

namespace torvane::home {
class HomeModel;
}

namespace torvane::home::peek {

class HomePeek;

class HomePeekRightNowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::peek::HomePeek* peek READ peek WRITE setPeek NOTIFY peekChanged)
    Q_PROPERTY(bool shows READ shows NOTIFY shownChanged)
    Q_PROPERTY(QString suggestionID READ suggestionID NOTIFY shownChanged)
    Q_PROPERTY(QString title READ title NOTIFY shownChanged)
    Q_PROPERTY(QString message READ message NOTIFY shownChanged)

public:
    // ---- the rule ----
    // Whether the row shows: the peek is open, the draft is not locked, the list is not loading
    // and holds a suggestion.
    static bool shows(bool isPeeking, bool locksDraft, bool isLoading, bool hasSuggestion);

    explicit HomePeekRightNowState(QObject* parent = nullptr);
    ~HomePeekRightNowState() override;

    HomePeek* peek() const { return peek_; }
    void setPeek(HomePeek* peek);

    bool shows() const { return shown_.has_value(); }
    const std::optional<contracts::JustInTimeSuggestion>& shown() const { return shown_; }
    QString suggestionID() const;
    QString title() const;
    QString message() const;

    // The user's choice on the row ("openThread", "run", "close", "minimize") for the suggestion
    // of that id; nothing when it is no longer listed.
    Q_INVOKABLE void choose(const QString& suggestionID, const QString& action);
    // The row's measured height: the peek's right-now height while the peek is open.
    Q_INVOKABLE void measured(double height);

signals:
    void peekChanged();
    void shownChanged();

private:
    void watchModel();
    void update();
    suggestions::JustInTimeWatcher* watcher() const;

    QPointer<HomePeek> peek_;
    QPointer<HomeModel> model_;
    std::vector<QMetaObject::Connection> peekWatches_;
    std::vector<QMetaObject::Connection> modelWatches_;
    std::optional<contracts::JustInTimeSuggestion> shown_;
};

} // namespace torvane::home::peek
