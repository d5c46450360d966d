// The locator's walk of a window's text leaves, the flattening of text, the focused window of an
// app and sample texts.

#include "Torvane/insitu/reading/InSituLocator.h"

#include "Torvane/capture/PrivacyCapture.h"
#include "Torvane/insitu/reading/InSituCharacters.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/insitu/reading/InSituTextWalk.h"
#include "platform/accessibility/SecureText.h"
#include "platform/windows/WindowServer.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace torvane::insitu::InSituLocator {

namespace ax = platform::ax;

Flattened flatten(const QString& text) {
    Flattened out;
    const QString lower = text.toLower();
    out.text.reserve(lower.size());
    out.offsets.reserve(std::size_t(lower.size()));
    for (qsizetype i = 0; i < lower.size();) {
        const int at = int(i);
        char32_t c = lower.at(i).unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1));
            units = 2;
        }
        i += units;
        if (QChar::isSpace(c)) {
            continue;
        }
        switch (c) {
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
            c = u'-';
            break;
        case 0x2018:
        case 0x2019:
            c = u'\'';
            break;
        case 0x201C:
        case 0x201D:
            c = u'"';
            break;
        default:
            break;
        }
        const auto piece = QString::fromUcs4(&c, 1);
        out.text += piece;
        for (qsizetype k = 0; k < piece.size(); ++k) {
            out.offsets.push_back(at);
        }
    }
    return out;
}

namespace {

enum Attribute { value, title, description, children, position, size, role, subrole };
const std::vector<std::string>& leafAttributes() {
    // The role and subrole tell a password field, which is never read.
    static const std::vector<std::string> names = {"AXValue",    "AXTitle",    "AXDescription",
                                                   "AXChildren", "AXPosition", "AXSize",
                                                   "AXRole",     "AXSubrole"};
    return names;
}

using Answers = std::optional<std::vector<ax::AttributeAnswer>>;

std::optional<Rect> rectOf(const ax::OptionalValue& position, const ax::OptionalValue& size) {
    auto* p = position ? std::get_if<ax::Point>(&*position) : nullptr;
    auto* s = size ? std::get_if<ax::Size>(&*size) : nullptr;
    if (!p || !s || !(s->width > 0) || !(s->height > 0) || !std::isfinite(p->x) ||
        !std::isfinite(p->y) || !std::isfinite(s->width) || !std::isfinite(s->height)) {
        return std::nullopt;
    }
    return Rect{p->x, p->y, s->width, s->height};
}

const std::string* nonEmptyText(const ax::AttributeAnswer& a) {
    auto* s = a.error == ax::AXError::success ? ax::asString(a.value) : nullptr;
    return s && !s->empty() ? s : nullptr;
}

} // namespace

Reading read(const Element& window, const std::optional<Rect>& within) {
    Reading reading;
    const auto* backend = window.backend();
    if (!backend) {
        return reading;
    }
    const auto& names = leafAttributes();
    // Children are read together when they are met, so the walk makes one batch a family
    // instead of one round trip an element.
    std::unordered_map<Element, Answers, ax::ElementHash> known;
    const int calls = backend->callWindow();
    const std::size_t batch = calls > 0 ? std::size_t(std::max(1, calls / int(names.size()))) : 64;
    auto readAll = [&](const std::vector<Element>& elements) {
        for (std::size_t from = 0; from < elements.size(); from += batch) {
            std::vector<ax::ElementReadRequest> requests;
            for (std::size_t k = from; k < std::min(elements.size(), from + batch); ++k) {
                requests.push_back({elements[k], names, false});
            }
            auto entries = backend->readElements(requests);
            for (std::size_t k = 0; k < requests.size(); ++k) {
                Answers answers;
                if (entries && entries->size() == requests.size()) {
                    if ((*entries)[k].error == ax::AXError::success) {
                        answers = std::move((*entries)[k].attributes);
                    }
                } else if (auto r =
                               backend->copyMultipleAttributeValues(requests[k].element, names);
                           r.isOk()) {
                    answers = std::move(*r.value);
                }
                known[requests[k].element] = std::move(answers);
            }
        }
    };
    auto answersOf = [&](const Element& e) -> Answers {
        if (auto it = known.find(e); it != known.end()) {
            auto out = std::move(it->second);
            known.erase(it);
            return out;
        }
        auto r = backend->copyMultipleAttributeValues(e, names);
        return r.isOk() ? Answers(std::move(*r.value)) : Answers();
    };

    std::vector<std::pair<Element, int>> stack{{window, 0}};
    int count = 0;
    while (!stack.empty()) {
        auto [element, depth] = stack.back();
        stack.pop_back();
        if (++count > maxNodes) {
            break;
        }
        const auto answers = answersOf(element);
        if (!answers || answers->size() != names.size()) {
            continue; // the element and everything below it
        }
        const auto& a = *answers;
        const auto rect = rectOf(a[position].value, a[size].value);
        if (within && rect && depth >= 1 && rect->width > 1 && rect->height > 1 &&
            !detail::intersects(*rect, *within)) {
            continue; // outside the window
        }
        ax::ElementList kids;
        if (depth < maxDepth && a[children].error == ax::AXError::success) {
            kids = capture::elementArray(a[children].value);
        }
        if (!kids.empty()) {
            const int budget = maxNodes - count - int(stack.size());
            if (budget > 0) {
                readAll(std::vector<Element>(
                    kids.begin(), kids.begin() + std::ptrdiff_t(std::min<std::size_t>(
                                                     kids.size(), std::size_t(budget)))));
            }
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                stack.emplace_back(*it, depth + 1);
            }
            continue;
        }
        const auto* roleText = ax::asString(a[role].value);
        const auto* subroleText = ax::asString(a[subrole].value);
        if (ax::isSecureTextField(
                roleText ? std::optional<std::string_view>(*roleText) : std::nullopt,
                subroleText ? std::optional<std::string_view>(*subroleText) : std::nullopt)) {
            continue;
        }
        const std::string* text = nullptr;
        for (auto k : {value, title, description}) {
            if ((text = nonEmptyText(a[std::size_t(k)]))) {
                break;
            }
        }
        if (!text) {
            continue;
        }
        const bool isLabel =
            !(a[value].error == ax::AXError::success && ax::asString(a[value].value));
        reading.leaves.push_back({element, *text, rect, isLabel});
        const auto flat = flatten(QString::fromStdString(*text));
        const int leaf = int(reading.leaves.size()) - 1;
        reading.flat += flat.text;
        for (int offset : flat.offsets) {
            reading.origins.push_back({leaf, offset});
        }
    }
    return reading;
}

std::optional<std::uint32_t> windowID(ProcessID pid, const Rect& frame,
                                      const InSituDesktop& desktop) {
    if (!desktop.capture.windows) {
        return std::nullopt;
    }
    auto near = [&](const Rect& r) {
        return std::abs(r.x - frame.x) < 4 && std::abs(r.y - frame.y) < 4 &&
               std::abs(r.width - frame.width) < 4 && std::abs(r.height - frame.height) < 4;
    };
    const auto list = desktop.capture.windows->windowList(
        platform::windows::onScreenOnly | platform::windows::excludeDesktopElements, 0);
    for (const auto& w : list.value_or(std::vector<platform::windows::WindowInfo>{})) {
        // Toolkits give a window's extents with the window manager's frame (GTK) or without it
        // (Qt): either matches.
        if (w.ownerPID == pid && w.layer == 0 && w.number &&
            ((w.bounds && near(*w.bounds)) || (w.frame && near(*w.frame)))) {
            return *w.number;
        }
    }
    return std::nullopt;
}

namespace {

std::optional<Rect> frameOf(const Element& e) {
    if (auto r = capture::rectForElement(e); r && r->width > 0 && r->height > 0) {
        return Rect{r->x, r->y, r->width, r->height};
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<InSituWindow>> focusedWindow(ProcessID pid, InSituDesktop desktop) {
    if (pid == desktop.capture.ownPID || !desktop.locator) {
        co_return std::nullopt;
    }
    using Found = std::optional<std::pair<Element, Rect>>;
    auto finding = desktop.locator->run<Found>([pid](const ax::Accessibility* connection) -> Found {
        if (!connection) {
            return std::nullopt;
        }
        const auto app = connection->applicationElement(pid);
        if (!app) {
            return std::nullopt;
        }
        connection->setMessagingTimeout(app, messagingTimeout);
        std::optional<Element> window;
        for (const char* name : {"AXFocusedWindow", "AXMainWindow"}) {
            auto answer = connection->copyAttributeValue(app, name);
            if (auto* e = answer.isOk() ? std::get_if<Element>(&*answer.value) : nullptr) {
                window = *e;
                break;
            }
        }
        if (!window) {
            return std::nullopt;
        }
        const auto frame = frameOf(*window);
        if (!frame) {
            return std::nullopt;
        }
        return std::pair{*window, *frame};
    });
    const auto found = co_await finding;
    if (!found) {
        co_return std::nullopt;
    }
    co_return InSituWindow{pid, found->first, found->second, windowID(pid, found->second, desktop)};
}

std::vector<std::string> pick(const std::vector<std::string>& pool, int count) {
    std::vector<std::string> out;
    if (count <= 0 || pool.empty()) {
        return out;
    }
    const std::size_t n = pool.size();
    const std::size_t step = std::max<std::size_t>(1, n / std::size_t(count < 2 ? 1 : count));
    for (std::size_t i = step / 2; i < n && int(out.size()) < count; i += step) {
        out.push_back(pool[i]);
    }
    return out;
}

QCoro::Task<Samples> sampleText(InSituWindow window, int count, InSituDesktop desktop) {
    if (!desktop.locator) {
        co_return Samples{};
    }
    auto queue = desktop.locator;
    auto sampling = queue->run<Samples>([queue, window, count](const ax::Accessibility* c) {
        Samples out;
        if (!c) {
            return out;
        }
        const auto element = queue->adopt(window.element);
        out.window = frameOf(element);
        const auto reading = read(element, out.window);
        std::vector<std::string> pool;
        for (const auto& leaf : reading.leaves) {
            if (leaf.isLabel || !leaf.frame || !(leaf.frame->width > 60) ||
                !(leaf.frame->height > 8)) {
                continue;
            }
            if (out.window) {
                const double top = std::max(leaf.frame->y, out.window->y);
                const double bottom = std::min(leaf.frame->maxY(), out.window->maxY());
                if (bottom - top < std::min(leaf.frame->height, 6.0)) {
                    continue;
                }
            }
            const auto text = QString::fromStdString(leaf.text);
            const auto words =
                text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            if (words.size() <= 2 || characters::count(text) > 400) {
                continue;
            }
            pool.push_back(words.mid(0, 5).join(u' ').toStdString());
        }
        out.texts = pick(pool, count);
        return out;
    });
    co_return co_await sampling;
}

} // namespace torvane::insitu::InSituLocator
