#pragma once
// The row of an overlay card about a suggestion that has not run yet: the action bar with
// instructions kept as the suggestion's draft in the Home model and the run button, or, while a
// suggestion other than the walkthrough's still waits for its access, only the result actions.
//
// GUI thread only.

#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/cards/ExpandableOverlayActions.h"
#include "Torvane/suggestions/SuggestionActions.h"

#include <QPointer>
#include <QVariantMap>
#include <optional>
#include <string>

namespace torvane::overlays {

// What the suggestion row offers for one state of its run control.
struct SuggestionRowState {
    // The field and the run button; else only the result actions.
    bool showsField = true;
    bool isEnabled = false;
    bool isBusy = false;
    friend bool operator==(const SuggestionRowState&, const SuggestionRowState&) = default;
};
// `action` is the feed's state of the suggestion's run control as the walkthrough leaves it
// alone, `isWalkthrough` whether the suggestion is the walkthrough's.
SuggestionRowState suggestionRowState(suggestions::SuggestionActionState action,
                                      bool isWalkthrough);

class SuggestionOverlayInputState : public OverlayActionSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* home READ home WRITE setHome NOTIFY suggestionChanged)
    // The suggestion's record (as JSON); empty for none.
    Q_PROPERTY(QVariantMap suggestion READ suggestionValue WRITE setSuggestionValue NOTIFY
                   suggestionChanged)
    Q_PROPERTY(QString suggestionId READ suggestionId NOTIFY suggestionChanged)
    Q_PROPERTY(bool showsField READ showsField NOTIFY rowChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY rowChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY rowChanged)

public:
    static constexpr const char* placeholder = "Anything to change before I start?";
    static constexpr const char* actionLabel = "Run suggestion";

    explicit SuggestionOverlayInputState(QObject* parent = nullptr);

    home::HomeModel* home() const { return home_; }
    void setHome(home::HomeModel* home);
    void setSuggestion(std::optional<contracts::Suggestion> suggestion);
    const std::optional<contracts::Suggestion>& suggestion() const { return suggestion_; }
    QVariantMap suggestionValue() const { return suggestionValue_; }
    void setSuggestionValue(const QVariantMap& value);
    QString suggestionId() const;

    SuggestionRowState row() const;
    bool showsField() const { return row_.showsField; }
    bool isEnabled() const { return row_.isEnabled; }
    bool isBusy() const { return row_.isBusy; }

    QString text() const override;
    void setText(const QString& text) override;
    identity::AppTask<void> submit(std::string text) override;
    identity::NativeAnalytics* analytics() const override;

signals:
    void suggestionChanged();
    void rowChanged();
    // The suggestion was started.
    void submitted();

private:
    void refresh();

    QPointer<home::HomeModel> home_;
    std::optional<contracts::Suggestion> suggestion_;
    QVariantMap suggestionValue_;
    SuggestionRowState row_{false, false, false};
    QString shownText_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace torvane::overlays
