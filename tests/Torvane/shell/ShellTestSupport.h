#pragma once
// What the shell's tests share: the session's harness (preferences in a file, analytics into a
// recording client, the stand-in host), a QApplication for the tray menu's widgets, and an
// Ed25519 key that signs update downloads.

#include "tests/Torvane/runtime/RuntimeTestSupport.h"
#include "tests/Torvane/session/SessionHarness.h"

#include <QApplication>
#include <QByteArray>
#include <openssl/evp.h>

namespace torvane::shell::testing {

using runtime::testing::spinUntil;

inline std::filesystem::path sourceDir() {
    const char* dir = std::getenv("TORVANE_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

// A fresh Ed25519 key pair; signs data and gives its public key as the app's settings hold it.
class SigningKey {
public:
    SigningKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key_);
        EVP_PKEY_CTX_free(context);
    }
    ~SigningKey() { EVP_PKEY_free(key_); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // The raw public key, base64.
    QByteArray publicKey() const {
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_, raw, &size);
        return QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(size))
            .toBase64();
    }
    // The signature of `data`, base64.
    QByteArray sign(const QByteArray& data) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
        unsigned char signature[64];
        size_t size = sizeof signature;
        EVP_DigestSign(context, signature, &size,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<size_t>(data.size()));
        EVP_MD_CTX_free(context);
        return QByteArray(reinterpret_cast<const char*>(signature), static_cast<qsizetype>(size))
            .toBase64();
    }

private:
    EVP_PKEY* key_ = nullptr;
};

// One appcast item; an empty channel is the default one.
inline QByteArray appcastItem(const QString& version, const QString& url,
                              const QByteArray& signature, const QString& channel = {},
                              const QString& shortVersion = {}) {
    QString item =
        QStringLiteral("<item><title>Torvane %1</title><sparkle:version>%1</sparkle:version>"
                       "<description>Notes of %1 &lt;b&gt;plain&lt;/b&gt;</description>")
            .arg(version);
    if (!channel.isEmpty()) {
        item += QStringLiteral("<sparkle:channel>%1</sparkle:channel>").arg(channel);
    }
    const QString shown = shortVersion.isEmpty()
                              ? QString()
                              : QStringLiteral(" sparkle:shortVersionString=\"%1\"")
                                    .arg(shortVersion.toHtmlEscaped());
    item += QStringLiteral("<enclosure url=\"%1\" length=\"10\" type=\"application/octet-stream\" "
                           "sparkle:edSignature=\"%2\"%3/></item>")
                .arg(url, QString::fromLatin1(signature), shown);
    return item.toUtf8();
}

inline QByteArray appcast(const QByteArray& items) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
           "<title>Torvane</title>" +
           items + "</channel></rss>";
}

} // namespace torvane::shell::testing
