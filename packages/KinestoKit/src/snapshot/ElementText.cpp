#include "KinestoKit/snapshot/ElementText.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>
#include <charconv>
#include <cmath>
#include <limits>

namespace kinesto {

namespace {

// Plain ASCII without carriage returns: every byte is one character (a CR and LF pair is one).
bool oneByteCharacters(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80 || c == '\r') {
            return false;
        }
    }
    return true;
}

} // namespace

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        auto hit = text.find(from, pos);
        if (hit == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
}

int characterCount(std::string_view text) {
    if (oneByteCharacters(text)) {
        return int(text.size());
    }
    auto s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

std::string truncateCharacters(std::string_view text, int count) {
    // A text of no more bytes than the limit cannot have more characters.
    if (count < 0 || text.size() <= std::size_t(count)) {
        return std::string(text);
    }
    if (oneByteCharacters(text)) {
        return std::string(text.substr(0, std::size_t(count))) + "...";
    }
    auto s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int seen = 0;
    qsizetype cut = -1;
    while (true) {
        auto b = finder.toNextBoundary();
        if (b == -1) {
            break;
        }
        if (++seen == count) {
            cut = b;
            break;
        }
    }
    if (cut < 0 || cut >= s.size()) {
        return std::string(text);
    }
    return s.left(cut).toStdString() + "...";
}

std::string sanitizeText(std::string_view text, const SnapshotTextLimit& limit) {
    auto escaped = replacingAll(text, "\n", "\\n");
    auto trimmedText = trimmed(escaped);
    if (limit.maxCount) {
        return truncateCharacters(trimmedText, *limit.maxCount);
    }
    return trimmedText;
}

std::string numberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string lowercased(std::string_view text) {
    bool ascii = true;
    for (unsigned char c : text) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::string out(text);
        for (auto& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = char(c - 'A' + 'a');
            }
        }
        return out;
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

bool numericValueRepresentsBoolean(const Element& element, const OptionalValue& value) {
    if (!value) {
        return false;
    }
    double n;
    if (auto* num = std::get_if<ax::Number>(&*value)) {
        n = num->value;
    } else if (auto* b = std::get_if<bool>(&*value)) {
        n = *b ? 1 : 0;
    } else {
        return false;
    }
    if (n != 0 && n != 1) {
        return false;
    }
    auto role = stringValue(element, "AXRole");
    if (role && (*role == "AXCheckBox" || *role == "AXRadioButton")) {
        return true;
    }
    auto subrole = stringValue(element, "AXSubrole");
    return roleDescription(element, role.value_or(""), subrole) == "tab";
}

std::optional<std::string> sanitizedValue(const Element& element, const SnapshotTextLimit& limit) {
    auto v = attributeValue(element, "AXValue");
    if (!v) {
        return std::nullopt;
    }
    if (auto* s = std::get_if<std::string>(&*v)) {
        auto text = sanitizeText(*s, limit);
        return text.empty() ? std::nullopt : std::optional(text);
    }
    double n;
    if (auto* num = std::get_if<ax::Number>(&*v)) {
        n = num->value;
    } else if (auto* b = std::get_if<bool>(&*v)) {
        n = *b ? 1 : 0;
    } else {
        return std::nullopt;
    }
    if (numericValueRepresentsBoolean(element, v)) {
        return std::string(n == 1 ? "on" : "off");
    }
    return numberText(n);
}

std::optional<std::string> placeholderValue(const Element& element,
                                            const SnapshotTextLimit& limit) {
    for (auto name : {"AXPlaceholderValue", "AXPlaceholder"}) {
        if (auto s = stringValue(element, name)) {
            auto text = sanitizeText(*s, limit);
            if (!text.empty()) {
                return text;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> urlValue(const Element& element, std::string_view attribute,
                                    const SnapshotTextLimit& limit) {
    auto v = attributeValue(element, attribute);
    if (!v) {
        return std::nullopt;
    }
    std::string text;
    if (auto* s = std::get_if<std::string>(&*v)) {
        text = sanitizeText(*s, limit);
    } else if (auto* u = std::get_if<ax::Url>(&*v)) {
        text = sanitizeText(u->absoluteString, limit);
    } else {
        return std::nullopt;
    }
    return text.empty() ? std::nullopt : std::optional(text);
}

std::optional<std::string> displayIdentifier(const std::optional<std::string>& identifier) {
    if (!identifier || identifier->empty() || identifier->starts_with("_NS:")) {
        return std::nullopt;
    }
    return identifier;
}

std::string splitCamelCase(std::string_view text) {
    auto s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QString out;
    out.reserve(s.size() + 8);
    auto points = s.toUcs4();
    for (char32_t cp : points) {
        bool upper = QChar::isUpper(cp) || (QChar::category(cp) == QChar::Letter_Uppercase) ||
                     (QChar::category(cp) == QChar::Letter_Titlecase && !QChar::isLower(cp));
        if (upper && !out.isEmpty()) {
            out += QLatin1Char(' ');
        }
        out += QString::fromUcs4(&cp, 1);
    }
    return out.toStdString();
}

std::string humanizeAXToken(std::string_view token) {
    if (token.starts_with("AX")) {
        token.remove_prefix(2);
    }
    return lowercased(splitCamelCase(token));
}

std::string roleDescription(const Element& element, std::string_view role,
                            const std::optional<std::string>& subrole) {
    if (role == "AXRow") {
        return "row";
    }
    if (role == "AXGroup") {
        return "container";
    }
    if (role == "AXMenuBarItem") {
        return "";
    }
    if (role == "AXLink") {
        return "link";
    }
    auto description = stringValue(element, "AXRoleDescription");
    if (role == "AXWebArea") {
        return description.value_or("HTML 内容");
    }
    if (description) {
        return lowercased(*description);
    }
    if (subrole && *subrole == "AXStandardWindow") {
        return "standard window";
    }
    return humanizeAXToken(role);
}

std::optional<std::string> valueTypeTrait(const Element& element) {
    if (!isSettable(element, "AXValue")) {
        return std::nullopt;
    }
    auto v = attributeValue(element, "AXValue");
    if (!v) {
        return std::nullopt;
    }
    if (std::holds_alternative<std::string>(*v)) {
        return std::string("string");
    }
    if (std::holds_alternative<ax::Number>(*v) || std::holds_alternative<bool>(*v)) {
        return std::string(numericValueRepresentsBoolean(element, v) ? "boolean" : "float");
    }
    return std::nullopt;
}

std::vector<std::string> summarizeTraits(const Element& element) {
    auto isBool = [&](std::string_view name, bool wanted) {
        auto v = attributeValue(element, name);
        auto* b = v ? std::get_if<bool>(&*v) : nullptr;
        return b && *b == wanted;
    };
    std::vector<std::string> traits;
    if (isBool("AXSelected", true)) {
        traits.emplace_back("selected");
    }
    if (isBool("AXExpanded", true)) {
        traits.emplace_back("expanded");
    }
    if (isBool("AXEnabled", false)) {
        traits.emplace_back("disabled");
    }
    if (isSettable(element, "AXValue")) {
        traits.emplace_back("settable");
        if (auto t = valueTypeTrait(element)) {
            traits.push_back(*t);
        }
    }
    return traits;
}

std::optional<std::string> preferredDisplayTitle(const Element& element, std::string_view role,
                                                 const std::optional<std::string>& label,
                                                 const std::optional<std::string>& identifier,
                                                 const std::optional<std::string>& explicitValue,
                                                 const std::vector<std::string>& rowTexts,
                                                 const SnapshotTextLimit& limit) {
    if (auto title = stringValue(element, "AXTitle")) {
        return sanitizeText(*title, limit);
    }
    if (role == "AXRow") {
        if (rowTexts.empty()) {
            return std::nullopt;
        }
        return rowTexts.front();
    }
    if ((role == "AXOutline" || role == "AXList") && identifier) {
        return identifier;
    }
    if (role == "AXButton" || role == "AXPopUpButton" || role == "AXImage" || role == "AXGroup" ||
        role == "AXUnknown" || role == "AXWebArea") {
        if (label && !label->empty()) {
            return sanitizeText(*label, limit);
        }
    }
    auto subrole = stringValue(element, "AXSubrole");
    if (roleDescription(element, role, subrole) == "search text field") {
        return explicitValue;
    }
    return std::nullopt;
}

namespace {

bool fitsInteger(double v) {
    if (!std::isfinite(v)) {
        return false;
    }
    double t = std::trunc(v);
    return t >= -9223372036854775808.0 && t < 9223372036854775808.0;
}

} // namespace

ax::Rect windowRelativeFrame(const ax::Rect& frame, const ax::Rect& bounds) {
    return {frame.x - bounds.minX(), frame.y - bounds.minY(), frame.width, frame.height};
}

std::optional<ax::Rect> resolveLocalFrame(const Element& element,
                                          const std::optional<ax::Rect>& windowBounds) {
    OptionalValue position;
    OptionalValue size;
    if (auto* cache = AXReadCache::current()) {
        static const std::vector<std::string> names = {"AXPosition", "AXSize"};
        auto values = cache->values(element, names);
        position = std::move(values[0]);
        size = std::move(values[1]);
    } else {
        position = attributeValue(element, "AXPosition");
        size = attributeValue(element, "AXSize");
    }
    auto* p = position ? std::get_if<ax::Point>(&*position) : nullptr;
    auto* s = size ? std::get_if<ax::Size>(&*size) : nullptr;
    if (!p || !s) {
        return std::nullopt;
    }
    ax::Rect frame{p->x, p->y, s->width, s->height};
    auto valid = [](const ax::Rect& r) {
        return fitsInteger(r.x) && fitsInteger(r.y) && fitsInteger(r.width) &&
               fitsInteger(r.height);
    };
    if (!valid(frame)) {
        return std::nullopt;
    }
    if (!windowBounds) {
        return frame;
    }
    auto local = windowRelativeFrame(frame, *windowBounds);
    return valid(local) ? std::optional(local) : std::nullopt;
}

} // namespace kinesto
