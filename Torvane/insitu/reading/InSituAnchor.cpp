// Quoted words anchored in another app's tree: making an anchor, finding the nearest occurrence
// of a quote, checking the words and reading where they are now.

#include "Torvane/insitu/reading/InSituAnchor.h"

#include "Torvane/insitu/reading/InSituText.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/desktop/ElementKey.h"

#include <cmath>
#include <limits>

namespace torvane::insitu {

namespace ax = platform::ax;

namespace {

// Beyond this a coordinate lies off any desktop: an app's answer for text it does not show.
constexpr double farOff = 100000;

std::optional<std::string> stringAttribute(const ax::Element& e, std::string_view name) {
    if (!e.backend()) {
        return std::nullopt;
    }
    auto answer = e.backend()->copyAttributeValue(e, name);
    if (auto* s = answer.isOk() ? std::get_if<std::string>(&*answer.value) : nullptr) {
        return *s;
    }
    return std::nullopt;
}

struct Bounds {
    std::optional<ax::Rect> rect;
    ax::AXError error = ax::AXError::success;
};

// "AXBoundsForRange": counts only as a rectangle an app can show.
Bounds boundsOf(const ax::Range& range, const ax::Element& e) {
    Bounds out;
    if (!e.backend()) {
        out.error = ax::AXError::invalidElement;
        return out;
    }
    auto answer = e.backend()->copyParameterizedAttributeValue(e, "AXBoundsForRange", range);
    out.error = answer.error;
    if (auto* r = answer.isOk() ? std::get_if<ax::Rect>(&*answer.value) : nullptr;
        r && InSituAnchor::isPlace(*r)) {
        out.rect = *r;
    }
    return out;
}

double centreDistance(const ax::Rect& a, const ax::Rect& b) {
    return std::hypot((a.x + a.width / 2) - (b.x + b.width / 2),
                      (a.y + a.height / 2) - (b.y + b.height / 2));
}

} // namespace

InSituElementKey InSituElementKey::of(const ax::Element& element) {
    return {platform::elementKey(element)};
}

QString InSituAnchor::flat(const QString& text) {
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size();) {
        char32_t c = lower.at(i).unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1));
            units = 2;
        }
        if (!QChar::isSpace(c)) {
            out.append(QStringView(lower).mid(i, units));
        }
        i += units;
    }
    return out;
}

bool InSituAnchor::isPlace(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height) && r.width > 0 && r.height >= 0 && std::abs(r.x) < farOff &&
           std::abs(r.y) < farOff && r.width < farOff && r.height < farOff;
}

InSituAnchor::InSituAnchor(Element element, std::optional<Range> range, ax::Point offset,
                           ax::Size size, std::optional<Element> clipElement,
                           std::optional<Rect> clip, std::vector<Element> ancestry, QString words)
    : element_(element)
    , range_(range)
    , offset_(offset)
    , size_(size)
    , clipElement_(clipElement)
    , clip_(clip)
    , ancestry_(std::move(ancestry))
    , words_(std::move(words)) {}

InSituAnchor::InSituAnchor(const InSituElement& piece, const Element& element,
                           const std::string& quote, const Rect& mark)
    : element_(element) {
    words_ = flat(QString::fromStdString(piece.own ? piece.own->text : quote));
    auto* backend = element.backend();
    if (backend) {
        backend->setMessagingTimeout(element, messagingTimeout);
    }
    // In the piece's own line first: the plain words as they stand there.
    if (piece.range && piece.line && !quote.empty()) {
        const auto line = QString::fromStdString(*piece.line);
        const auto needle = QString::fromStdString(quote);
        if (const auto at = line.indexOf(needle); at >= 0) {
            range_ = Range{piece.range->location + at, needle.size()};
        }
    }
    if (!range_) {
        range_ = quoteRange(quote, element, mark);
    }
    if (!range_) {
        const Rect reference = piece.own ? piece.own->rect : piece.rect;
        offset_ = {mark.x - reference.x, mark.y - reference.y};
    }
    size_ = {mark.width, mark.height};
    Element current = element;
    for (int k = 0; k < maxAncestry && current.backend(); ++k) {
        ancestry_.push_back(current);
        if (!clipElement_) {
            const auto role = stringAttribute(current, "AXRole");
            if (role == "AXScrollArea" || role == "AXWebArea") {
                if (auto frame = InSituText::readFrame(current).frame) {
                    clipElement_ = current;
                    clip_ = frame;
                }
            }
        }
        if (k + 1 == maxAncestry) {
            break;
        }
        auto parent = current.backend()->copyAttributeValue(current, "AXParent");
        auto* next = parent.isOk() ? std::get_if<Element>(&*parent.value) : nullptr;
        if (!next || next->isNull()) {
            break;
        }
        current = *next;
    }
    if (clipElement_ && clipElement_->backend()) {
        clipElement_->backend()->setMessagingTimeout(*clipElement_, messagingTimeout);
    }
}

InSituAnchor InSituAnchor::adopted(const ax::Accessibility& connection) const {
    auto on = [&](const Element& e) { return platform::onConnection(e, connection); };
    std::vector<Element> ancestry;
    ancestry.reserve(ancestry_.size());
    for (const auto& e : ancestry_) {
        ancestry.push_back(on(e));
    }
    std::optional<Element> clipElement;
    if (clipElement_) {
        clipElement = on(*clipElement_);
    }
    const auto element = on(element_);
    if (element.backend()) {
        element.backend()->setMessagingTimeout(element, messagingTimeout);
    }
    if (clipElement && clipElement->backend()) {
        clipElement->backend()->setMessagingTimeout(*clipElement, messagingTimeout);
    }
    return InSituAnchor(element, range_, offset_, size_, clipElement, clip_, std::move(ancestry),
                        words_);
}

std::optional<ax::Range> InSituAnchor::quoteRange(const std::string& quote, const Element& element,
                                                  const Rect& mark) {
    const auto value = stringAttribute(element, "AXValue");
    if (!value) {
        return std::nullopt;
    }
    const auto text = QString::fromStdString(*value);
    // Unit by unit: white space skipped (never a half of a surrogate pair), each unit lower-cased
    // on its own, with the index it came from.
    QString searchable;
    std::vector<qsizetype> index;
    searchable.reserve(text.size());
    index.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (!unit.isSurrogate() && unit.isSpace()) {
            continue;
        }
        const QString lower = QString(unit).toLower();
        searchable.append(lower.isEmpty() ? unit : lower.at(0));
        index.push_back(i);
    }
    const QString needle = flat(QString::fromStdString(quote));
    if (needle.isEmpty() || needle.size() > searchable.size()) {
        return std::nullopt;
    }
    const double reach = std::max(2 * mark.height, nearestReach);
    std::optional<Range> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    const QStringView hay(searchable);
    for (qsizetype p = 0; p + needle.size() <= searchable.size();) {
        if (hay.mid(p, needle.size()) != needle) {
            ++p;
            continue;
        }
        const auto from = index[std::size_t(p)];
        const auto to = index[std::size_t(p + needle.size() - 1)];
        const Range candidate{from, to - from + 1};
        if (auto rect = boundsOf(candidate, element).rect) {
            const double d = centreDistance(*rect, mark);
            if (d <= reach && d < bestDistance) {
                best = candidate;
                bestDistance = d;
            }
        }
        p += needle.size();
    }
    return best;
}

std::optional<bool> InSituAnchor::holdsWords() const {
    if (words_.isEmpty()) {
        return true;
    }
    auto* backend = element_.backend();
    if (!backend) {
        return std::nullopt;
    }
    if (range_) {
        auto answer =
            backend->copyParameterizedAttributeValue(element_, "AXStringForRange", *range_);
        if (auto* s = answer.isOk() ? std::get_if<std::string>(&*answer.value) : nullptr) {
            return flat(QString::fromStdString(*s)) == words_;
        }
    }
    for (const char* name : {"AXValue", "AXTitle", "AXDescription"}) {
        if (auto s = stringAttribute(element_, name); s && !s->empty()) {
            return flat(QString::fromStdString(*s)).contains(words_);
        }
    }
    return std::nullopt;
}

InSituAnchor::Where InSituAnchor::whereNow() const {
    if (!element_.backend()) {
        return Gone{};
    }
    if (!range_) {
        const auto read = InSituText::readFrame(element_);
        if (read.error == ax::AXError::invalidElement) {
            return Gone{};
        }
        if (read.frame && isPlace(*read.frame)) {
            return At{
                {read.frame->x + offset_.x, read.frame->y + offset_.y, size_.width, size_.height}};
        }
        return Unanswered{};
    }
    const auto bounds = boundsOf(*range_, element_);
    if (bounds.error == ax::AXError::invalidElement) {
        return Gone{};
    }
    if (bounds.rect) {
        return At{*bounds.rect};
    }
    return Unanswered{};
}

} // namespace torvane::insitu
