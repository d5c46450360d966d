#include "TextEquality.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace torvane::contracts {

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The canonical decomposition of valid UTF-8, or nothing when the bytes are not valid UTF-8.
std::optional<QString> decomposed(std::string_view s) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text.normalized(QString::NormalizationForm_D);
}

} // namespace

bool textEquals(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    // ASCII characters have no other canonical form, so two strings that differ and are both
    // ASCII are different; this keeps the common case free of any decoding.
    if (isAscii(a) && isAscii(b)) {
        return false;
    }
    const auto da = decomposed(a);
    const auto db = decomposed(b);
    if (!da || !db) {
        return false; // invalid UTF-8 on either side: the bytes already differ
    }
    return *da == *db;
}

} // namespace torvane::contracts
