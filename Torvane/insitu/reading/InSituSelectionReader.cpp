#include "Torvane/insitu/reading/InSituSelectionReader.h"

#include "Torvane/insitu/reading/InSituText.h"
#include "platform/accessibility/SecureText.h"
#include "platform/apps/SensitiveApps.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>

namespace torvane::insitu::InSituSelectionReader {

using namespace platform::ax;

namespace {

int graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

bool worth(const QString& trimmed) {
    return trimmed.size() <= longest && graphemes(trimmed) >= shortest;
}

std::optional<std::string> text(const AXResult<Value>& r) {
    if (!r.isOk()) {
        return std::nullopt;
    }
    if (auto* s = std::get_if<std::string>(&*r.value)) {
        return *s;
    }
    return std::nullopt;
}

std::optional<Element> element(const AXResult<Value>& r) {
    if (!r.isOk()) {
        return std::nullopt;
    }
    if (auto* e = std::get_if<Element>(&*r.value); e && !e->isNull()) {
        return *e;
    }
    return std::nullopt;
}

std::optional<Rect> rect(const AXResult<Value>& r) {
    if (!r.isOk()) {
        return std::nullopt;
    }
    if (auto* b = std::get_if<Rect>(&*r.value); b && b->width > 0 && b->height > 0) {
        return *b;
    }
    return std::nullopt;
}

std::optional<std::string> role(const Accessibility& ax, const Element& e) {
    return text(ax.copyAttributeValue(e, "AXRole"));
}

bool secure(const Accessibility& ax, const Element& e) {
    const auto r = role(ax, e);
    const auto sub = text(ax.copyAttributeValue(e, "AXSubrole"));
    return isSecureTextField(r, sub);
}

// Editable: its value can be set (an editable text), or the toolkit says it has an editable
// ancestor.
bool editable(const Accessibility& ax, const Element& e) {
    if (ax.copyAttributeValue(e, "AXEditableAncestor").isOk()) {
        return true;
    }
    const auto settable = ax.isAttributeSettable(e, "AXValue");
    return settable.isOk() && *settable.value;
}

bool readOnlyPage(const Accessibility& ax, const Element& focused) {
    if (const auto r = role(ax, focused);
        r && (*r == "AXTextField" || *r == "AXTextArea" || *r == "AXComboBox")) {
        return false;
    }
    Element at = focused;
    for (int i = 0; i < ancestors; ++i) {
        if (editable(ax, at)) {
            return false;
        }
        if (role(ax, at) == std::optional<std::string>("AXWebArea")) {
            return true;
        }
        const auto parent = element(ax.copyAttributeValue(at, "AXParent"));
        if (!parent) {
            return false;
        }
        at = *parent;
    }
    return false;
}

constexpr char16_t objectReplacement = 0xFFFC;

// Blank: white space, line breaks and the stand-ins of embedded objects only.
bool blank(const QString& s) {
    return QString(s).remove(QChar(objectReplacement)).trimmed().isEmpty();
}

std::optional<Rect> edgeCharacter(const Accessibility& ax, const Element& e,
                                  const std::optional<Range>& range,
                                  const std::optional<Rect>& within, bool last,
                                  int tries = edgeTries) {
    if (!range || range->length <= 0) {
        return std::nullopt;
    }
    std::vector<std::int64_t> positions;
    if (!last) {
        for (std::int64_t k = 0; k < std::min<std::int64_t>(tries, range->length); ++k) {
            positions.push_back(range->location + k);
        }
    } else {
        const auto top = range->location + range->length - 1;
        const auto bottom = std::max(range->location, range->location + range->length - tries);
        for (auto k = top; k >= bottom; --k) {
            positions.push_back(k);
        }
    }
    for (const auto at : positions) {
        const Range one{at, 1};
        const auto s = text(ax.copyParameterizedAttributeValue(e, "AXStringForRange", one));
        if (!s || blank(QString::fromStdString(*s))) {
            continue;
        }
        const auto box = ax.copyParameterizedAttributeValue(e, "AXBoundsForRange", one);
        if (auto b = characterBox(box.isOk() ? box.value : OptionalValue(), within)) {
            return b;
        }
    }
    return std::nullopt;
}

// A selection worth handing that holds no embedded object: within a page, the text of an
// element whose selection runs over embedded objects (paragraphs, links) is in those objects.
bool wholeIn(const std::optional<std::string>& selected) {
    return worthHanding(selected) &&
           !QString::fromStdString(*selected).contains(QChar(objectReplacement));
}

std::optional<Range> selectedRange(const Accessibility& ax, const Element& e) {
    const auto read = ax.copyAttributeValue(e, "AXSelectedTextRange");
    const auto* range = read.isOk() ? std::get_if<Range>(&*read.value) : nullptr;
    return range && range->length > 0 ? std::optional(*range) : std::nullopt;
}

// How far into the selected text `raw` its first paragraph `paragraph` reaches: the blanks before
// it, then its characters in order (the raw text may hold stand-ins of embedded objects that the
// paragraph dropped). None when the paragraph is not found there.
std::optional<qsizetype> paragraphEnd(const QString& raw, const QString& paragraph) {
    qsizetype i = 0;
    for (qsizetype j = 0; j < paragraph.size(); ++j) {
        const QChar want = paragraph.at(j);
        while (i < raw.size() && raw.at(i) != want &&
               (raw.at(i) == QChar(objectReplacement) || (j == 0 && raw.at(i).isSpace()))) {
            ++i;
        }
        if (i == raw.size() || raw.at(i) != want) {
            return std::nullopt;
        }
        ++i;
    }
    return i;
}

// The part of a selected range that its first paragraph covers, from the selection's start: its
// box and its ends are that paragraph's, not the whole selection's. None: the whole stays.
std::optional<Range> paragraphRange(const std::string& selected, const Range& range,
                                    const std::string& paragraph) {
    const auto end =
        paragraphEnd(QString::fromStdString(selected), QString::fromStdString(paragraph));
    if (!end || *end <= 0 || *end > range.length) {
        return std::nullopt;
    }
    return Range{range.location, *end};
}

// The selection of one element whose selected text is worth handing.
InSituSelection fromElement(const Accessibility& ax, const Element& e, const std::string& selected,
                            ProcessID pid, bool paragraph) {
    InSituSelection s;
    s.pid = pid;
    s.text = trimmedText(selected);
    auto range = selectedRange(ax, e);
    if (paragraph) {
        if (auto p = firstParagraph(s.text)) {
            const auto narrowed = range ? paragraphRange(selected, *range, *p) : std::nullopt;
            // A paragraph whose place is unknown keeps the whole selection, text and boxes alike.
            if (narrowed || !range) {
                s.text = *p;
                range = narrowed ? narrowed : range;
            }
        }
    }
    if (!range) {
        return s;
    }
    s.bounds = rect(ax.copyParameterizedAttributeValue(e, "AXBoundsForRange", *range));
    s.end = edgeCharacter(ax, e, *range, s.bounds, true);
    s.start = edgeCharacter(ax, e, *range, s.bounds, false);
    return s;
}

// The web area above the element (the element itself, or one of its ancestors within
// `ancestors`); none outside web content.
std::optional<Element> webAreaOf(const Accessibility& ax, const Element& focused) {
    Element at = focused;
    for (int i = 0; i < ancestors; ++i) {
        if (role(ax, at) == std::optional<std::string>("AXWebArea")) {
            return at;
        }
        const auto parent = element(ax.copyAttributeValue(at, "AXParent"));
        if (!parent) {
            return std::nullopt;
        }
        at = *parent;
    }
    return std::nullopt;
}

// Whether `e` lies below `above`, within `ancestors` and not above the page.
bool inside(const Accessibility& ax, const Element& e, const Element& above, const Element& area) {
    Element at = e;
    for (int i = 0; i < ancestors; ++i) {
        const auto parent = element(ax.copyAttributeValue(at, "AXParent"));
        if (!parent || *parent == area) {
            return false;
        }
        if (*parent == above) {
            return true;
        }
        at = *parent;
    }
    return false;
}

// A page's selection, which no single element holds: the first ancestor of the focused element
// with a selection worth handing, else the selected parts of the page's texts (one search of the
// web area), joined in document order with the stand-ins of embedded objects dropped; its box is
// theirs together and its ends are the first and last visible characters. Paragraph mode keeps
// the first text's first paragraph.
std::optional<InSituSelection> webSelection(const Accessibility& ax, const Element& focused,
                                            const Element& area, ProcessID pid, bool paragraph) {
    Element at = focused;
    for (int i = 0; i < ancestors && !(at == area); ++i) {
        const auto parent = element(ax.copyAttributeValue(at, "AXParent"));
        if (!parent) {
            break;
        }
        at = *parent;
        const auto selected = text(ax.copyAttributeValue(at, "AXSelectedText"));
        if (!(at == area) && wholeIn(selected)) {
            return fromElement(ax, at, *selected, pid, paragraph);
        }
    }
    SearchPredicate texts;
    texts.searchKey = "AXSelectedTextSearchKey";
    const auto found =
        ax.copyParameterizedAttributeValue(area, "AXUIElementsForSearchPredicate", texts);
    const auto* list = found.isOk() ? std::get_if<ElementList>(&*found.value) : nullptr;
    if (!list) {
        return std::nullopt;
    }
    struct Part {
        Element element;
        Range range;
        QString text;
        std::optional<Rect> bounds;
        std::string selected;
    };
    std::vector<Part> parts;
    for (const auto& e : *list) {
        const auto selected = text(ax.copyAttributeValue(e, "AXSelectedText"));
        const auto range = selectedRange(ax, e);
        if (!selected || !range) {
            continue;
        }
        auto part = QString::fromStdString(*selected).remove(QChar(objectReplacement));
        if (part.trimmed().isEmpty()) {
            continue;
        }
        // A text inside the last part whose selection that part already holds (a paragraph's
        // run of text, a link's label) is not read twice.
        if (!parts.empty() && parts.back().text.contains(part.trimmed()) &&
            inside(ax, e, parts.back().element, area)) {
            continue;
        }
        parts.push_back({e, *range, std::move(part),
                         rect(ax.copyParameterizedAttributeValue(e, "AXBoundsForRange", *range)),
                         *selected});
        if (paragraph) {
            break;
        }
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    QStringList texts16;
    for (const auto& p : parts) {
        texts16.push_back(p.text);
    }
    std::string joined = texts16.join(QChar('\n')).toStdString();
    if (paragraph) {
        // The first text's first paragraph, its box and ends cut to it; one whose place in the
        // text is unknown keeps the whole part.
        auto& first = parts.front();
        if (auto p = firstParagraph(trimmedText(first.text.toStdString()))) {
            if (auto narrowed = paragraphRange(first.selected, first.range, *p)) {
                joined = *p;
                first.range = *narrowed;
                first.bounds = rect(ax.copyParameterizedAttributeValue(
                    first.element, "AXBoundsForRange", *narrowed));
            }
        }
    }
    if (!worthHanding(joined)) {
        return std::nullopt;
    }
    InSituSelection s;
    s.pid = pid;
    s.text = trimmedText(joined);
    for (const auto& p : parts) {
        if (!p.bounds) {
            continue;
        }
        if (!s.bounds) {
            s.bounds = p.bounds;
            continue;
        }
        const double left = std::min(s.bounds->x, p.bounds->x);
        const double top = std::min(s.bounds->y, p.bounds->y);
        const double right = std::max(s.bounds->x + s.bounds->width, p.bounds->x + p.bounds->width);
        const double bottom =
            std::max(s.bounds->y + s.bounds->height, p.bounds->y + p.bounds->height);
        s.bounds = Rect{left, top, right - left, bottom - top};
    }
    s.start = edgeCharacter(ax, parts.front().element, parts.front().range, s.bounds, false,
                            webEdgeTries);
    s.end =
        edgeCharacter(ax, parts.back().element, parts.back().range, s.bounds, true, webEdgeTries);
    return s;
}

std::optional<InSituSelection> labelled(const Accessibility& ax, const Element& app,
                                        const Point& at, ProcessID pid) {
    const auto hit = ax.elementAtPosition(app, float(at.x), float(at.y));
    if (!hit.isOk() || hit.value->isNull()) {
        return std::nullopt;
    }
    const auto& e = *hit.value;
    // An element that has a selection of its own was read above; its description is not it.
    if (ax.copyAttributeValue(e, "AXSelectedText").error != AXError::attributeUnsupported) {
        return std::nullopt;
    }
    const auto description = text(ax.copyAttributeValue(e, "AXDescription"));
    if (!description) {
        return std::nullopt;
    }
    const auto trimmed = QString::fromStdString(*description).trimmed();
    if (!worth(trimmed)) {
        return std::nullopt;
    }
    InSituSelection s;
    s.pid = pid;
    s.text = trimmed.toStdString();
    s.bounds = rect(ax.copyAttributeValue(e, "AXFrame"));
    return s;
}

} // namespace

bool worthHanding(const std::optional<std::string>& text) {
    return text && worth(QString::fromStdString(*text).trimmed());
}

std::optional<std::string> firstParagraph(std::string_view text) {
    const auto s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (qsizetype i = 0; i < s.size(); ++i) {
        const auto c = s.at(i).unicode();
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) {
            const auto paragraph = s.left(i).trimmed();
            if (worth(paragraph)) {
                return paragraph.toStdString();
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Rect> characterBox(const OptionalValue& value, const std::optional<Rect>& within) {
    const auto* b = value ? std::get_if<Rect>(&*value) : nullptr;
    if (!b || b->width <= 0 || b->height <= 0 || b->width > 80 || b->height > 80) {
        return std::nullopt;
    }
    if (within) {
        const double grow = 8;
        if (b->x < within->x - grow || b->y < within->y - grow ||
            b->x + b->width > within->x + within->width + grow ||
            b->y + b->height > within->y + within->height + grow) {
            return std::nullopt;
        }
    }
    return *b;
}

bool copyIsOn(const Accessibility& ax, const Element& application) {
    const auto bar = element(ax.copyAttributeValue(application, "AXMenuBar"));
    if (!bar) {
        return false;
    }
    auto children = [&](const Element& e) {
        const auto r = ax.copyAttributeValue(e, "AXChildren");
        const auto* list = r.isOk() ? std::get_if<ElementList>(&*r.value) : nullptr;
        return list ? *list : ElementList();
    };
    for (const auto& item : children(*bar)) {
        const auto menus = children(item);
        if (menus.empty()) {
            continue;
        }
        for (const auto& entry : children(menus.front())) {
            const auto answers = ax.copyMultipleAttributeValues(
                entry, {"AXMenuItemCmdChar", "AXMenuItemCmdModifiers", "AXEnabled"});
            if (!answers.isOk() || answers.value->size() != 3) {
                continue;
            }
            const auto& a = *answers.value;
            const auto* key = asString(a[0].value);
            const auto* modifiers = a[1].value ? std::get_if<Number>(&*a[1].value) : nullptr;
            if (!key || QString::fromStdString(*key).toLower() != QStringLiteral("c") ||
                !modifiers || int(modifiers->value) != 0) {
                continue;
            }
            const auto* enabled = a[2].value ? std::get_if<bool>(&*a[2].value) : nullptr;
            return enabled && *enabled;
        }
    }
    return false;
}

Read selection(const Accessibility& ax, ProcessID pid, const Options& o) {
    const auto app = ax.applicationElement(pid);
    ax.setMessagingTimeout(app, messageWait);
    const auto focused = element(ax.copyAttributeValue(app, "AXFocusedUIElement"));
    auto copyableOr = [&](Read otherwise) -> Read {
        if (o.copying && (o.alwaysCopyable || o.readsWebContent || copyIsOn(ax, app))) {
            return Copyable{};
        }
        return otherwise;
    };
    if (!focused) {
        return o.copying ? copyableOr(Nothing{}) : Read(Nothing{});
    }
    ax.setMessagingTimeout(*focused, messageWait);
    // A password field ends the reading before any of its text is asked for.
    if (secure(ax, *focused)) {
        return Secure{};
    }
    // A page of a website the user excluded is not read at all, nor copied from.
    const auto area = webAreaOf(ax, *focused);
    if (area && platform::apps::excludesWebsites()) {
        const auto address = ax.copyAttributeValue(*area, "AXURL");
        const auto* url = address.isOk() ? std::get_if<Url>(&*address.value) : nullptr;
        const auto* plain = address.isOk() ? std::get_if<std::string>(&*address.value) : nullptr;
        const std::optional<std::string> page = url     ? std::optional(url->absoluteString)
                                                : plain ? std::optional(*plain)
                                                        : std::nullopt;
        if (!page || platform::apps::isExcluded(std::nullopt, *page)) {
            return Excluded{};
        }
    }
    const bool readOnly = readOnlyPage(ax, *focused);
    const auto selected = text(ax.copyAttributeValue(*focused, "AXSelectedText"));
    if (area && !wholeIn(selected)) {
        if (auto s = webSelection(ax, *focused, *area, pid, o.paragraph)) {
            s->readOnly = readOnly;
            return *s;
        }
    }
    if (worthHanding(selected)) {
        auto s = fromElement(ax, *focused, *selected, pid, o.paragraph);
        s.readOnly = readOnly;
        return s;
    }
    if (o.copying) {
        if (auto c = copyableOr(Nothing{}); std::holds_alternative<Copyable>(c)) {
            return c;
        }
    }
    if (o.under) {
        if (auto s = labelled(ax, app, *o.under, pid)) {
            s->readOnly = readOnly;
            return *s;
        }
    }
    return Nothing{};
}

bool readsWebContent(const std::optional<std::string>& identifier, ProcessID pid) {
    static constexpr std::array<std::string_view, 14> browsers = {"google-chrome",
                                                                  "google-chrome-beta",
                                                                  "google-chrome-unstable",
                                                                  "chromium",
                                                                  "chromium-browser",
                                                                  "microsoft-edge",
                                                                  "microsoft-edge-beta",
                                                                  "brave-browser",
                                                                  "vivaldi-stable",
                                                                  "opera",
                                                                  "firefox",
                                                                  "firefox-esr",
                                                                  "org.gnome.Epiphany",
                                                                  "org.gnome.epiphany"};
    if (identifier && std::ranges::find(browsers, *identifier) != browsers.end()) {
        return true;
    }
    return pid > 0 && InSituText::isChromium(pid);
}

bool alwaysCopyable(const std::optional<std::string>&) {
    return false;
}

} // namespace torvane::insitu::InSituSelectionReader
