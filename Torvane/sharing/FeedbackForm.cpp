#include "Torvane/sharing/FeedbackForm.h"

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/sharing/FeedbackSurvey.h"

#include <QLocale>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QVariantMap>
#include <utility>

namespace torvane::sharing {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The first `limit` grapheme clusters of `s` (or `s` itself when it has no more), and how many
// clusters that is.
std::pair<QString, int> firstCharacters(const QString& s, int limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    while (finder.toNextBoundary() > 0) {
        if (++count == limit && finder.position() < s.size()) {
            return {s.left(finder.position()), count};
        }
    }
    return {s, count};
}

} // namespace

FeedbackForm::FeedbackForm(QObject* parent)
    : QObject(parent) {
    watchAvailability();
}

FeedbackForm::~FeedbackForm() {
    // A form that goes while still on screen leaves it unsent.
    disappeared();
}

identity::NativeAnalytics& FeedbackForm::analytics() const {
    return requests().analytics();
}

void FeedbackForm::watchAvailability() {
    disconnect(availability_);
    availability_ = connect(&requests(), &FeedbackRequests::availableChanged, this, [this] {
        emit availableChanged();
        updateCanSend();
    });
}

void FeedbackForm::setStore(FeedbackRequests* store) {
    if (store_ == store && request_) {
        return;
    }
    store_ = store;
    watchAvailability();
    if (!request_) {
        setRequest(requests().current());
    }
}

void FeedbackForm::setRequest(FeedbackRequest request) {
    request_ = std::move(request);
    emit requestChanged();
    emit titleChanged();
    emit availableChanged();
    emit disclosureChanged();
    updateCanSend();
}

QString FeedbackForm::requestID() const {
    return request_ ? qs(request_->id) : QString();
}

QString FeedbackForm::shown() const {
    return request_ && request_->shown ? qs(*request_->shown) : QString();
}

QString FeedbackForm::attachmentKind() const {
    return request_ && request_->attachment ? qs(kindValue(request_->attachment->kind)) : QString();
}

QString FeedbackForm::attachmentText() const {
    return request_ && request_->attachment ? qs(request_->attachment->text) : QString();
}

QString FeedbackForm::attachmentLabel() const {
    if (!request_ || !request_->attachment) {
        return {};
    }
    return request_->attachment->kind == FeedbackRequest::Attachment::Kind::chat
               ? QStringLiteral("Include this chat")
               : QStringLiteral("Include this message");
}

QString FeedbackForm::placeholder() const {
    return isAboutProblem() ? QStringLiteral("What happened?")
                            : QStringLiteral("Tell us what you think\u2026");
}

bool FeedbackForm::available() const {
    return requests().available();
}

void FeedbackForm::setText(const QString& value) {
    if (value == text_) {
        return; // the editor giving back what it was given, which keeps the note as it is
    }
    // Cut after the change, as a paste lands whole first.
    const auto [next, length] = firstCharacters(value, textLimit);
    setLengthNote(length, next.size() != value.size());
    if (next == text_) {
        emit textChanged(); // the editor shows the cut text again
        return;
    }
    text_ = next;
    emit textChanged();
    updateCanSend();
}

void FeedbackForm::setLengthNote(int length, bool shortened) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString note;
    if (shortened) {
        note = QStringLiteral("Shortened to the first %1 characters.")
                   .arg(english.toString(textLimit));
    } else if (length >= textNearLimit) {
        note = QStringLiteral("%1 of %2 characters")
                   .arg(english.toString(length), english.toString(textLimit));
    }
    if (note == lengthNote_) {
        return;
    }
    lengthNote_ = note;
    emit lengthNoteChanged();
}

void FeedbackForm::setCategory(const QString& category) {
    if (category == category_) {
        return;
    }
    category_ = category;
    emit categoryChanged();
    analytics().action("feedback_category", "feedback", {{"value", category.toStdString()}});
}

void FeedbackForm::setOutcome(const QString& outcome) {
    if (outcome == outcome_) {
        return;
    }
    outcome_ = outcome;
    emit outcomeChanged();
    analytics().action("feedback_outcome", "feedback", {{"value", outcome.toStdString()}});
    updateCanSend();
}

void FeedbackForm::setIncludesAttachment(bool includes) {
    if (includes == includesAttachment_) {
        return;
    }
    includesAttachment_ = includes;
    emit includesAttachmentChanged();
    emit disclosureChanged();
    analytics().action("feedback_attachment", "feedback", {{"enabled", includes}});
}

QString FeedbackForm::title() const {
    if (sent_) {
        return QStringLiteral("Thanks for your feedback");
    }
    if (request_ && request_->trigger == FeedbackRequest::Trigger::error) {
        return QStringLiteral("Did something go wrong?");
    }
    if (request_ && request_->trigger == FeedbackRequest::Trigger::slow) {
        return QStringLiteral("Taking longer than usual?");
    }
    return QStringLiteral("Send feedback");
}

QString FeedbackForm::disclosureOf(bool shows,
                                   std::optional<FeedbackRequest::Attachment::Kind> kind) {
    QStringList items{QStringLiteral("what you write here")};
    if (shows) {
        items << QStringLiteral("what you saw");
    }
    if (kind) {
        items << QStringLiteral("this ") + qs(kindValue(*kind));
    }
    const bool alone = items.size() == 1;
    items << QStringLiteral("app diagnostics");
    // The list in the user's language; the C locale (a system set to C.UTF-8) has no words for
    // lists and reads as English, as the rest of the form does.
    QLocale locale;
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    return QStringLiteral("Sends ") + locale.createSeparatedList(items) +
           QStringLiteral(". No screenshots") +
           (alone ? QStringLiteral(" or conversation content") : QString()) +
           QStringLiteral(" are attached.");
}

QString FeedbackForm::disclosure() const {
    std::optional<FeedbackRequest::Attachment::Kind> kind;
    if (request_ && request_->attachment && includesAttachment_) {
        kind = request_->attachment->kind;
    }
    return disclosureOf(request_ && request_->shown, kind);
}

bool FeedbackForm::canSend() const {
    return canSend_;
}

void FeedbackForm::updateCanSend() {
    const bool next = request_ && available() && !sent_ &&
                      (!text_.trimmed().isEmpty() || outcome_ != qs(FeedbackSurvey::unspecified));
    if (next == canSend_) {
        return;
    }
    canSend_ = next;
    emit canSendChanged();
}

QVariantList FeedbackForm::categories() {
    QVariantList out;
    for (const auto& c : FeedbackSurvey::categories) {
        out << QVariantMap{{QStringLiteral("label"), qs(c.label)},
                           {QStringLiteral("value"), qs(c.tag)}};
    }
    return out;
}

QVariantList FeedbackForm::outcomes() {
    QVariantList out{QVariantMap{{QStringLiteral("label"), QStringLiteral("Not specified")},
                                 {QStringLiteral("value"), qs(FeedbackSurvey::unspecified)}}};
    for (const auto& c : FeedbackSurvey::outcomes) {
        out << QVariantMap{{QStringLiteral("label"), qs(c.label)},
                           {QStringLiteral("value"), qs(c.tag)}};
    }
    return out;
}

void FeedbackForm::appeared() {
    if (appeared_ || !request_) {
        return;
    }
    appeared_ = true;
    FeedbackSurvey::shown(analytics(), *request_);
}

void FeedbackForm::disappeared() {
    if (!appeared_ || ended_ || !request_) {
        return;
    }
    ended_ = true;
    if (!sent_) {
        FeedbackSurvey::dismissed(analytics(), *request_);
    }
}

void FeedbackForm::send() {
    analytics().action("FeedbackView.send", "app", {}, [this] {
        if (!canSend_) {
            return;
        }
        auto report = *request_;
        if (!includesAttachment_) {
            report.attachment.reset();
        }
        FeedbackSurvey::send(analytics(), report, category_.toStdString(), outcome_.toStdString(),
                             text_.toStdString());
        sent_ = true;
        emit sentChanged();
        emit titleChanged();
        updateCanSend();
    });
}

void FeedbackForm::done() {
    analytics().action("FeedbackView.done", "app", {}, [] {});
}

void FeedbackForm::cancel() {
    analytics().action("FeedbackView.cancel", "app", {}, [] {});
}

} // namespace torvane::sharing

#include "moc_FeedbackForm.cpp" // NOLINT(bugprone-suspicious-include)
