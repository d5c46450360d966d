#include "Torvane/shell/UpdateFeed.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <optional>
#include <string>

namespace torvane::shell {

namespace {

constexpr auto sparkleNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";

// OpenSSL's few functions a signature check takes. The app does not link libcrypto: linked, its
// symbol tables and relocations cost every session about 1.4 MB resident, for a check that runs
// once per downloaded update. It is loaded with the first check and kept, as Qt loads it for TLS.
struct Crypto {
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;

    // None when the library or one of its functions is missing.
    static const Crypto* loaded() {
        static const std::optional<Crypto> crypto = []() -> std::optional<Crypto> {
            const std::string name = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
            void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!library) {
                return std::nullopt;
            }
            Crypto c;
            const bool all = bind(library, "EVP_PKEY_new_raw_public_key", c.newRawPublicKey) &&
                             bind(library, "EVP_PKEY_free", c.freeKey) &&
                             bind(library, "EVP_MD_CTX_new", c.newContext) &&
                             bind(library, "EVP_MD_CTX_free", c.freeContext) &&
                             bind(library, "EVP_DigestVerifyInit", c.verifyInit) &&
                             bind(library, "EVP_DigestVerify", c.verify);
            return all ? std::optional<Crypto>(c) : std::nullopt;
        }();
        return crypto ? &*crypto : nullptr;
    }

private:
    template <typename F>
    static bool bind(void* library, const char* name, F& function) {
        function = reinterpret_cast<F>(::dlsym(library, name));
        return function != nullptr;
    }
};

} // namespace

std::vector<UpdateItem> UpdateFeed::parse(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    std::vector<UpdateItem> items;
    std::optional<UpdateItem> item;
    bool sawRss = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const bool sparkle = reader.namespaceUri() == QLatin1String(sparkleNamespace);
            if (name == QLatin1String("rss")) {
                sawRss = true;
            } else if (name == QLatin1String("item") && !sparkle) {
                item.emplace();
            } else if (item && name == QLatin1String("enclosure")) {
                const auto attributes = reader.attributes();
                item->download = QUrl(attributes.value(QLatin1String("url")).toString());
                item->length = attributes.value(QLatin1String("length")).toLongLong();
                const auto signature =
                    attributes.value(QLatin1String(sparkleNamespace), QLatin1String("edSignature"));
                item->signature = signature.toLatin1();
                const auto version =
                    attributes.value(QLatin1String(sparkleNamespace), QLatin1String("version"));
                if (!version.isEmpty() && item->version.isEmpty()) {
                    item->version = version.toString();
                }
                const auto display = attributes.value(QLatin1String(sparkleNamespace),
                                                      QLatin1String("shortVersionString"));
                if (!display.isEmpty() && item->displayVersion.isEmpty()) {
                    item->displayVersion = display.toString();
                }
            } else if (item) {
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                if (!sparkle && name == QLatin1String("title")) {
                    item->title = text.trimmed();
                } else if ((!sparkle && name == QLatin1String("description")) ||
                           (sparkle && name == QLatin1String("releaseNotes"))) {
                    item->notes = text.trimmed();
                } else if (sparkle && name == QLatin1String("version")) {
                    item->version = text.trimmed();
                } else if (sparkle && name == QLatin1String("shortVersionString")) {
                    item->displayVersion = text.trimmed();
                } else if (sparkle && name == QLatin1String("channel")) {
                    item->channel = text.trimmed();
                }
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && item) {
            if (!item->version.isEmpty() && item->download.isValid() && !item->download.isEmpty()) {
                if (item->displayVersion.isEmpty()) {
                    item->displayVersion = item->version;
                }
                items.push_back(std::move(*item));
            }
            item.reset();
        }
    }
    if (reader.hasError() || !sawRss) {
        QString reason =
            reader.hasError() ? reader.errorString() : QStringLiteral("it is not an appcast");
        while (reason.endsWith(QLatin1Char('.'))) {
            reason.chop(1);
        }
        throw UpdateFeedError("The update feed could not be read: " + reason.toStdString() + ".");
    }
    return items;
}

int UpdateFeed::compareVersions(const QString& a, const QString& b) {
    const auto left = a.split(QLatin1Char('.'));
    const auto right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const QString l = i < left.size() ? left[i] : QStringLiteral("0");
        const QString r = i < right.size() ? right[i] : QStringLiteral("0");
        bool lNumber = false;
        bool rNumber = false;
        const auto ln = l.toULongLong(&lNumber);
        const auto rn = r.toULongLong(&rNumber);
        if (lNumber && rNumber) {
            if (ln != rn) {
                return ln < rn ? -1 : 1;
            }
        } else if (const int c = QString::compare(l, r); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::optional<UpdateItem> UpdateFeed::newest(const std::vector<UpdateItem>& items,
                                             const QString& currentVersion,
                                             const std::set<std::string>& allowedChannels) {
    std::optional<UpdateItem> best;
    for (const auto& item : items) {
        if (!item.channel.isEmpty() && !allowedChannels.contains(item.channel.toStdString())) {
            continue;
        }
        if (compareVersions(item.version, currentVersion) <= 0) {
            continue;
        }
        if (!best || compareVersions(item.version, best->version) > 0) {
            best = item;
        }
    }
    return best;
}

bool UpdateSignature::verify(const QByteArray& data, const QByteArray& signature,
                             const QByteArray& publicKey) {
    const QByteArray key =
        QByteArray::fromBase64(publicKey.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray sig =
        QByteArray::fromBase64(signature.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (key.size() != 32 || sig.size() != 64) {
        return false;
    }
    // Without OpenSSL nothing is verified, so nothing is installed.
    const Crypto* crypto = Crypto::loaded();
    if (!crypto) {
        return false;
    }
    EVP_PKEY* pkey = crypto->newRawPublicKey(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), 32);
    if (!pkey) {
        return false;
    }
    EVP_MD_CTX* context = crypto->newContext();
    bool valid = false;
    if (context && crypto->verifyInit(context, nullptr, nullptr, nullptr, pkey) == 1) {
        valid = crypto->verify(context, reinterpret_cast<const unsigned char*>(sig.constData()),
                               static_cast<size_t>(sig.size()),
                               reinterpret_cast<const unsigned char*>(data.constData()),
                               static_cast<size_t>(data.size())) == 1;
    }
    crypto->freeContext(context);
    crypto->freeKey(pkey);
    return valid;
}

} // namespace torvane::shell
