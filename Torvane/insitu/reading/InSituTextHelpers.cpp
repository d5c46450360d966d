// The text helpers of the reading: cleaning, saying something, fitting, and the names of regions
// and groups.

#include "Torvane/insitu/reading/InSituCharacters.h"
#include "Torvane/insitu/reading/InSituText.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cmath>
#include <limits>

namespace torvane::insitu::InSituText {

namespace {

bool isDirectionMark(char32_t c) {
    return c == 0x200E || c == 0x200F || (c >= 0x2066 && c <= 0x2069);
}

bool isLetterMarkOrDigit(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<std::string> Region::name() const {
    if (!inner) {
        return landmark;
    }
    if (!landmark || *landmark == *inner) {
        return inner;
    }
    return *landmark + " \u203A " + *inner;
}

std::string clean(std::string_view text, std::optional<int> limit) {
    QString kept;
    const auto whole = QString::fromUtf8(text.data(), qsizetype(text.size()));
    kept.reserve(whole.size());
    for (char32_t c : whole.toUcs4()) {
        if (!isDirectionMark(c)) {
            kept.append(QString::fromUcs4(&c, 1));
        }
    }
    QString out = kept.simplified();
    if (limit && characters::count(out) > *limit) {
        out = characters::prefix(out, std::max(0, *limit)).trimmed() + QChar(0x2026);
    }
    return out.toStdString();
}

bool says(std::string_view text) {
    const auto s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (char32_t c : s.toUcs4()) {
        if ((c < 0xE000 || c > 0xF8FF) && isLetterMarkOrDigit(c)) {
            return true;
        }
    }
    return false;
}

int fits(const Rect& rect) {
    const double h = std::min(rect.height, 20.0);
    if (!(h > 0) || !std::isfinite(rect.width) || !std::isfinite(rect.height)) {
        return 0; // no line of any height fits
    }
    const double lines = std::max(std::floor(rect.height / (h * 1.15)), 1.0);
    const double n = rect.width * lines / (h * 0.4);
    if (!(n > 0)) {
        return 0;
    }
    return n >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(n);
}

bool looksCut(std::string_view text, const Rect& rect) {
    const auto units = QString::fromUtf8(text.data(), qsizetype(text.size())).size();
    return units >= 4 && double(units) > 1.2 * double(fits(rect));
}

std::string fit(std::string_view text, int limit) {
    const auto s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (s.size() <= limit) {
        return std::string(text);
    }
    qsizetype end = 0;
    for (auto boundary : characters::boundaries(s)) {
        if (boundary >= limit) {
            break;
        }
        end = boundary;
    }
    return (s.left(end).trimmed() + QChar(0x2026)).toStdString();
}

Region region(std::string_view role, std::string_view subrole, std::string_view kind,
              std::string_view label, const std::optional<std::string>& pane,
              const Region& within) {
    const auto shortLabel = clean(label, 40);
    auto named = [&](const std::string& word) {
        const auto lowered = QString::fromStdString(shortLabel).toLower().toStdString();
        if (!shortLabel.empty() && lowered != word && shortLabel != "grid") {
            return word + " \u201C" + shortLabel + "\u201D";
        }
        return word;
    };
    struct Word {
        std::string_view axName;
        std::string_view word;
    };
    static constexpr Word landmarks[] = {
        {"AXLandmarkMain", "main"},          {"AXLandmarkNavigation", "navigation"},
        {"AXLandmarkBanner", "banner"},      {"AXLandmarkComplementary", "complementary"},
        {"AXLandmarkContentInfo", "footer"}, {"AXLandmarkSearch", "search"},
        {"AXLandmarkRegion", "region"},      {"AXLandmarkForm", "form"},
    };
    for (const auto& l : landmarks) {
        if (subrole == l.axName) {
            const auto word = named(std::string(l.word));
            return {word, word};
        }
    }
    if (pane) {
        return {*pane, *pane};
    }
    static constexpr Word bySubrole[] = {
        {"AXApplicationGroup", "group"},
        {"AXContentList", "list"},
        {"AXTabPanel", "tab"},
    };
    static constexpr Word byRole[] = {
        {"AXOutline", "outline"},    {"AXTable", "table"},     {"AXList", "list"},
        {"AXBrowser", "browser"},    {"AXToolbar", "toolbar"}, {"AXTabGroup", "tabs"},
        {"AXTextArea", "text area"},
    };
    std::optional<std::string> word;
    bool fromSubrole = false;
    for (const auto& w : bySubrole) {
        if (subrole == w.axName) {
            word = std::string(w.word);
            fromSubrole = true;
            break;
        }
    }
    if (!word) {
        for (const auto& w : byRole) {
            if (role == w.axName) {
                word = std::string(w.word);
                break;
            }
        }
    }
    if (!word && role == "AXGroup" && !shortLabel.empty()) {
        const auto lowered =
            QString::fromUtf8(kind.data(), qsizetype(kind.size())).toLower().toStdString();
        for (std::string_view part : {"collection", "list", "table", "outline", "sidebar", "panel",
                                      "pane", "feed", "region"}) {
            if (lowered.find(part) != std::string::npos) {
                word = std::string(kind);
                break;
            }
        }
    }
    if (!word) {
        return within;
    }
    Region out = within;
    if (!shortLabel.empty()) {
        out.inner = named(*word);
    } else if (!fromSubrole) {
        const bool labelled = within.inner && within.inner->find("\u201C") != std::string::npos;
        if (!labelled) {
            out.inner = *word;
        }
    }
    return out;
}

std::optional<std::string> name(std::string_view label, const std::vector<std::string>& holding) {
    const auto whole = QString::fromUtf8(label.data(), qsizetype(label.size()));
    std::optional<qsizetype> earliest;
    for (const auto& text : holding) {
        auto probe = QString::fromStdString(text);
        probe.remove(QChar(0x2026));
        probe = characters::prefix(QString::fromStdString(clean(probe.toStdString())), 24);
        if (probe.isEmpty()) {
            continue;
        }
        // An occurrence counts at the start of the label or after a character that is no letter.
        for (qsizetype from = 0;;) {
            const auto at = whole.indexOf(probe, from, Qt::CaseSensitive);
            if (at < 0) {
                break;
            }
            if (at == 0 || !whole.at(at - 1).isLetter()) {
                if (!earliest || at < *earliest) {
                    earliest = at;
                }
                break;
            }
            from = at + 1;
        }
    }
    const auto cutAt = earliest ? whole.left(*earliest) : whole;
    const auto trimmed = cutAt.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return fit(clean(trimmed.toStdString()), 100);
}

} // namespace torvane::insitu::InSituText
