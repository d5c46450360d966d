#include "KinestoKit/snapshot/ElementSummaries.h"

#include "KinestoKit/snapshot/ElementActions.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <unordered_set>

namespace kinesto {

namespace {

bool contains(const ElementList& list, const Element& e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

ElementList childrenOf(const Element& e) {
    return copyArray(e, "AXChildren").value_or(ElementList{});
}

std::string trimmedRole(const Element& e) {
    auto role = stringValue(e, "AXRole");
    return role ? trimmed(*role) : std::string();
}

// Matches a whole text against a pattern in which \d and \s stand for any decimal digit and
// any white space, as in the platform's regular expressions.
bool wholeTextMatches(std::string_view text, const QRegularExpression& pattern) {
    return pattern.match(QString::fromUtf8(text.data(), qsizetype(text.size()))).hasMatch();
}

} // namespace

bool rowShows(const ax::Rect& row, const ax::Rect& visible) {
    double x0 = std::max(row.minX(), visible.minX());
    double y0 = std::max(row.minY(), visible.minY());
    double x1 = std::min(row.maxX(), visible.maxX());
    double y1 = std::min(row.maxY(), visible.maxY());
    double w = x1 - x0;
    double h = y1 - y0;
    return w > 0 && h > 0 && w >= 2 && h >= 2;
}

ElementList onScreenRows(const ElementList& rows, const Element& parent) {
    ElementList candidates;
    if (rows.empty()) {
        return candidates; // nothing to find, so the parent is not asked
    }
    if (auto visible = copyArray(parent, "AXVisibleRows"); visible && !visible->empty()) {
        std::unordered_set<Element, ax::ElementHash> set(visible->begin(), visible->end());
        for (auto& r : rows) {
            if (set.count(r)) {
                candidates.push_back(r);
            }
        }
    }
    const ElementList& toTest = candidates.empty() ? rows : candidates;
    auto parentFrame = resolveLocalFrame(parent, std::nullopt);
    if (!parentFrame) {
        return candidates;
    }
    ElementList out;
    for (auto& r : toTest) {
        if (auto frame = resolveLocalFrame(r, std::nullopt);
            frame && rowShows(*frame, *parentFrame)) {
            out.push_back(r);
        }
    }
    return out;
}

ElementList visibleRows(const ElementList& rows, const Element& parent) {
    auto shown = onScreenRows(rows, parent);
    if (!shown.empty()) {
        if (shown.size() > std::size_t(maxOnScreenRows)) {
            shown.resize(std::size_t(maxOnScreenRows));
        }
        return shown;
    }
    return ElementList(rows.begin(),
                       rows.begin() + std::ptrdiff_t(std::min<std::size_t>(rows.size(), 20)));
}

std::optional<std::string> outlineRowSummary(const Element& element, std::string_view role) {
    if (role != "AXOutline" && role != "AXList") {
        return std::nullopt;
    }
    auto rows = copyArray(element, "AXRows");
    if (!rows || rows->empty()) {
        return std::nullopt;
    }
    auto shown = visibleRows(*rows, element);
    if (shown.empty() || shown.size() >= rows->size()) {
        return std::nullopt;
    }
    auto first = std::find(rows->begin(), rows->end(), shown.front());
    auto last = std::find(rows->begin(), rows->end(), shown.back());
    if (first == rows->end() || last == rows->end()) {
        return std::nullopt;
    }
    return "(showing " + std::to_string(first - rows->begin()) + "-" +
           std::to_string(last - rows->begin()) + " of " + std::to_string(rows->size()) + " items)";
}

std::vector<std::string> descendantTexts(const Element& element, int depth,
                                         const SnapshotTextLimit& limit) {
    if (depth > 3) {
        return {};
    }
    auto role = stringValue(element, "AXRole");
    if (role && *role == "AXRow") {
        return {};
    }
    std::vector<std::string> out;
    if (role && (*role == "AXStaticText" || *role == "AXTextField")) {
        if (auto v = sanitizedValue(element, limit)) {
            out.push_back(*v);
        } else if (auto t = stringValue(element, "AXTitle")) {
            out.push_back(sanitizeText(*t, limit));
        }
    }
    for (auto& c : childrenOf(element)) {
        auto more = descendantTexts(c, depth + 1, limit);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

std::vector<std::string> flattenedRowTexts(const Element& row, const SnapshotTextLimit& limit) {
    std::vector<std::string> out;
    for (auto& cell : childrenOf(row)) {
        for (auto& text : descendantTexts(cell, 0, limit)) {
            auto s = sanitizeText(text, limit);
            if (!s.empty() && std::find(out.begin(), out.end(), s) == out.end()) {
                out.push_back(std::move(s));
            }
        }
    }
    return out;
}

std::string markdownEscapedLinkText(std::string_view text) {
    auto out = replacingAll(text, "\\", "\\\\");
    out = replacingAll(out, "[", "\\[");
    return replacingAll(out, "]", "\\]");
}

std::string summaryMarkdownLinkText(std::string_view text, std::string_view url) {
    std::string out;
    out.reserve(text.size() + url.size() + 4);
    out.push_back('[');
    out.append(markdownEscapedLinkText(text));
    out.append("](");
    out.append(url);
    out.push_back(')');
    return out;
}

std::optional<std::string> markdownLinkText(const Element& link,
                                            const std::optional<std::string>& title,
                                            const std::optional<std::string>& label,
                                            const std::optional<std::string>& value,
                                            const SnapshotTextLimit& limit) {
    auto url = urlValue(link, "AXURL", limit);
    if (!url || url->empty()) {
        return std::nullopt;
    }
    for (auto* candidate : {&title, &label, &value}) {
        if (*candidate) {
            auto text = sanitizeText(**candidate, limit);
            if (!text.empty()) {
                return summaryMarkdownLinkText(text, *url);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> summaryTextForLink(const Element& link, const SnapshotTextLimit& limit) {
    // The texts below a link are read from depth 0 again, so a link found below itself (an
    // app that lists an element among its own descendants) would be summed up without end:
    // the inner occurrence has no link text of its own.
    thread_local std::vector<Element> linksInProgress;
    if (contains(linksInProgress, link)) {
        return std::nullopt;
    }
    auto url = urlValue(link, "AXURL", limit);
    if (!url || url->empty()) {
        return std::nullopt;
    }
    linksInProgress.push_back(link);
    struct Leave {
        ~Leave() { linksInProgress.pop_back(); }
    } leave;
    std::string joined;
    for (auto& c : childrenOf(link)) {
        for (auto& t : descendantTextsForSummary(c, 0, limit)) {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += t;
        }
    }
    auto text = sanitizeText(joined, limit);
    if (text.empty()) {
        return std::nullopt;
    }
    return summaryMarkdownLinkText(text, *url);
}

std::vector<std::string> descendantTextsForSummary(const Element& element, int depth,
                                                   const SnapshotTextLimit& limit) {
    if (depth > 7) {
        return {};
    }
    auto role = stringValue(element, "AXRole");
    if (role && *role == "AXLink") {
        if (auto text = summaryTextForLink(element, limit)) {
            return {*text};
        }
    }
    if (role && (*role == "AXStaticText" || *role == "AXTextField")) {
        if (auto v = sanitizedValue(element, limit); v && !v->empty()) {
            return {*v};
        }
        auto titleValue = attributeValue(element, "AXTitle");
        if (auto* title = ax::asString(titleValue)) {
            auto t = sanitizeText(*title, limit);
            if (t.empty()) {
                return {};
            }
            return {t};
        }
    }
    std::vector<std::string> out;
    for (auto& c : childrenOf(element)) {
        auto more = descendantTextsForSummary(c, depth + 1, limit);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

bool isPlainGenericTextContainer(const Element& element, const ElementList& children, int depth) {
    for (auto& child : children) {
        auto role = trimmedRole(child);
        if (role == "AXStaticText" || role == "AXImage") {
            continue;
        }
        if (role == "AXLink") {
            if (summaryTextForLink(child, SnapshotTextLimit(500))) {
                continue;
            }
            return false;
        }
        if (role == "AXGroup" || role == "AXUnknown") {
            if (hasPrimaryClickAction(copyActions(child).value_or(std::vector<std::string>{})) ||
                depth > 2) {
                return false;
            }
            if (isPlainGenericTextContainer(child, childrenOf(child), depth + 1)) {
                continue;
            }
            return false;
        }
        return false;
    }
    return true;
}

bool isSiblingCounterText(std::string_view t) {
    static const QRegularExpression pattern(QStringLiteral("\\A\\d+\\s*/\\s*\\d+\\z"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return wholeTextMatches(t, pattern);
}

bool isStandaloneTimeRangeText(std::string_view t) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A\\d{1,2}:\\d{2}\\s*-\\s*\\d{1,2}:\\d{2}\\z"),
        QRegularExpression::UseUnicodePropertiesOption);
    return wholeTextMatches(t, pattern);
}

bool shouldMergeTextOnlySiblings(const std::vector<std::string>& texts) {
    bool date = false;
    bool time = false;
    for (auto& t : texts) {
        date = date || t.find("日期") != std::string::npos;
        time = time || t.find("时间") != std::string::npos;
    }
    if (date && time) {
        return false;
    }
    for (auto& t : texts) {
        if (isSiblingCounterText(t) || isStandaloneTimeRangeText(t)) {
            return false;
        }
    }
    if (texts.size() >= 9) {
        return false;
    }
    int total = 0;
    for (auto& t : texts) {
        total += characterCount(t);
    }
    return total <= 220;
}

std::optional<std::string> summarizedGenericText(const Element& element, std::string_view role,
                                                 const ElementList& childElements,
                                                 const SnapshotTextLimit& limit,
                                                 int minimumTextCount) {
    if ((role != "AXGroup" && role != "AXUnknown") || childElements.empty() ||
        !isPlainGenericTextContainer(element, childElements, 0)) {
        return std::nullopt;
    }
    auto texts = descendantTextsForSummary(element, 0, limit);
    if (int(texts.size()) < minimumTextCount || !shouldMergeTextOnlySiblings(texts)) {
        return std::nullopt;
    }
    std::string joined;
    for (auto& t : texts) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += t;
    }
    auto summary = replacingAll(sanitizeText(joined, limit), " : ", " :  ");
    if (summary.empty()) {
        return std::nullopt;
    }
    return summary;
}

ElementList summaryImageDescendants(const Element& element, int depth) {
    ElementList images;
    if (depth > 3) {
        return images;
    }
    for (auto& child : childrenOf(element)) {
        if (trimmedRole(child) == "AXImage") {
            if (!contains(images, child)) {
                images.push_back(child);
            }
        } else {
            for (auto& img : summaryImageDescendants(child, depth + 1)) {
                if (!contains(images, img)) {
                    images.push_back(img);
                }
                if (images.size() > 3) {
                    break;
                }
            }
        }
        if (images.size() > 3) {
            images.resize(4);
            return images;
        }
    }
    return images;
}

bool shouldRenderGenericTextSummaryAsChildren(const std::optional<std::string>& summary,
                                              std::size_t summaryImageCount) {
    return summary.has_value() && summaryImageCount > 0;
}

bool shouldRenderCompactGenericActionTarget(std::string_view role, bool primary,
                                            const std::optional<ax::Rect>& frame,
                                            bool actionableLink) {
    return (role == "AXGroup" || role == "AXUnknown") && primary && !actionableLink && frame &&
           frame->width > 0 && frame->width <= compactGenericActionTargetMaxWidth &&
           frame->height > 0 && frame->height <= compactGenericActionTargetMaxHeight;
}

} // namespace kinesto
