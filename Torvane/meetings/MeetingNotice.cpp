#include "Torvane/meetings/MeetingNotice.h"

#include "platform/appinfo/AppBundle.h"

#include <QHostAddress>
#include <QProcessEnvironment>

namespace torvane::meetings::MeetingNotice {

namespace {

bool isLoopback(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Markdown's punctuation in a name taken literally.
QString escaped(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (QStringLiteral("\\`*_{}[]()<>#+-.!|~&").contains(c)) {
            out += u'\\';
        }
        out += c;
    }
    return out;
}

} // namespace

QString makerName() {
    const auto name =
        platform::AppBundle::main().infoValueString(QString::fromLatin1(makerNameKey));
    return name && !name->trimmed().isEmpty() ? name->trimmed() : QStringLiteral("Torvane");
}

QUrl privacyPolicyURL() {
    QString raw = platform::AppBundle::main()
                      .infoValueString(QString::fromLatin1(privacyURLKey))
                      .value_or(QString());
    if (raw.isEmpty()) {
        raw = QProcessEnvironment::systemEnvironment().value(QStringLiteral("TORVANE_PRIVACY_URL"));
    }
    const QUrl url(raw, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return {};
    }
    if (url.scheme() == u"https" || (url.scheme() == u"http" && isLoopback(url.host()))) {
        return url;
    }
    return {};
}

QString consent(const QString& maker, const QUrl& policy) {
    const QString link =
        policy.isEmpty()
            ? QStringLiteral("Privacy Policy")
            : QStringLiteral("[Privacy Policy](<%1>)").arg(policy.toString(QUrl::FullyEncoded));
    return QStringLiteral("This meeting will be recorded and transcribed by %1. Please make sure "
                          "everyone on the call has been notified and has agreed before you "
                          "start. Learn more in our %2.")
        .arg(escaped(maker), link);
}

QString consent() {
    return consent(makerName(), privacyPolicyURL());
}

} // namespace torvane::meetings::MeetingNotice
