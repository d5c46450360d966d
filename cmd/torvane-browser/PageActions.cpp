#include "cmd/torvane-browser/PageActions.h"

#include "cmd/torvane-browser/BrowserProfiles.h"
#include "cmd/torvane-browser/Keys.h"

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace torvane::browser {

using wire::Error;

namespace {

const char* kOcclusionCheck = R"JS(function (x, y) {
  let target = this.nodeType === Node.TEXT_NODE ? this.parentElement : this;
  let hit = document.elementFromPoint(x, y);
  while (hit && hit.shadowRoot) {
    const inner = hit.shadowRoot.elementFromPoint(x, y);
    if (!inner || inner === hit) break;
    hit = inner;
  }
  if (!hit) return "";
  for (let n = hit; n; n = n.parentNode || n.host) {
    if (n === target) return "";
  }
  if (hit.tagName === "LABEL" && hit.control === target) return "";
  let d = "<" + hit.tagName.toLowerCase();
  if (hit.id) d += "#" + hit.id;
  for (const c of Array.from(hit.classList).slice(0, 2)) d += "." + c;
  d += ">";
  const text = (hit.innerText || hit.textContent || "").trim().replace(/\s+/g, " ").slice(0, 60);
  if (text) d += " " + JSON.stringify(text);
  return d;
})JS";

const char* kFieldPreparation = R"JS(function (text) {
  const el = this.nodeType === Node.TEXT_NODE ? this.parentElement : this;
  const tag = el.tagName;
  const type = (el.type || "").toLowerCase();
  if (tag === "INPUT" && ["date", "time", "datetime-local", "month", "week", "color", "range"].includes(type)) {
    el.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, text);
    el.dispatchEvent(new Event("input", { bubbles: true, composed: true }));
    el.dispatchEvent(new Event("change", { bubbles: true }));
    return "set";
  }
  if (tag === "SELECT") throw new Error("the element is a <select>; use select_option");
  if (tag === "INPUT" && ["checkbox", "radio", "file", "submit", "button", "image", "reset", "hidden"].includes(type)) {
    throw new Error("the element is not a text field; use click" + (type === "file" ? " or upload_file" : ""));
  }
  if (tag === "INPUT" || tag === "TEXTAREA") {
    if (el.disabled || el.readOnly) throw new Error("the field is disabled or read-only");
    el.focus();
    el.select();
    return "type";
  }
  if (el.isContentEditable) {
    el.focus();
    const range = document.createRange();
    range.selectNodeContents(el);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    return "type";
  }
  throw new Error("the element is not a text field");
})JS";

const char* kFocus = R"JS(function () {
  const el = this.nodeType === Node.TEXT_NODE ? this.parentElement : this;
  el.focus();
})JS";

const char* kSelectOptions = R"JS(function (values) {
  const el = this.nodeType === Node.TEXT_NODE ? this.parentElement : this;
  if (el.tagName !== "SELECT") throw new Error("the element is not a <select>; click the option instead");
  const options = Array.from(el.options);
  let matched = options.filter(o => values.includes(o.value) || values.includes(o.label) || values.includes(o.text.trim()));
  if (matched.length === 0) {
    throw new Error("no option matches " + JSON.stringify(values) + "; options: " +
      options.slice(0, 40).map(o => JSON.stringify(o.label)).join(", "));
  }
  if (!el.multiple) matched = matched.slice(0, 1);
  for (const o of options) o.selected = matched.includes(o);
  el.dispatchEvent(new Event("input", { bubbles: true, composed: true }));
  el.dispatchEvent(new Event("change", { bubbles: true }));
  return matched.map(o => o.label);
})JS";

const char* kScroll = R"JS(function (direction, amount) {
  const vertical = direction === "up" || direction === "down";
  const sign = direction === "up" || direction === "left" ? -1 : 1;
  const page = document.scrollingElement || document.documentElement;
  let start = this;
  if (start === document || start.nodeType === Node.DOCUMENT_NODE) start = page;
  else if (start.nodeType === Node.TEXT_NODE) start = start.parentElement;
  const canScroll = el => {
    if (el === page) return true;
    const style = getComputedStyle(el);
    const overflow = vertical ? style.overflowY : style.overflowX;
    const more = vertical ? el.scrollHeight > el.clientHeight : el.scrollWidth > el.clientWidth;
    return more && ["auto", "scroll", "overlay"].includes(overflow);
  };
  let el = start;
  while (el && !canScroll(el)) el = el.parentElement;
  if (!el) el = page;
  const viewport = el === page ? (vertical ? window.innerHeight : window.innerWidth)
                               : (vertical ? el.clientHeight : el.clientWidth);
  const distance = sign * amount * viewport * 0.8;
  const before = vertical ? el.scrollTop : el.scrollLeft;
  if (vertical) el.scrollBy({ top: distance, behavior: "instant" });
  else el.scrollBy({ left: distance, behavior: "instant" });
  const after = vertical ? el.scrollTop : el.scrollLeft;
  const size = vertical ? el.scrollHeight - el.clientHeight : el.scrollWidth - el.clientWidth;
  const atEnd = sign > 0 ? after >= size - 1 : after <= 0;
  return { moved: after !== before, atEnd };
})JS";

std::string errorText(const Error& e) {
    return e.what();
}

Error staleRef(const std::string& ref, const Error& e) {
    const std::string text = errorText(e);
    for (const char* marker : {"No node", "not found", "detached", "Could not find node"}) {
        if (text.find(marker) != std::string::npos) {
            return Error(ref + " is no longer on the page; take a new snapshot");
        }
    }
    return e;
}

struct Resolved {
    std::int64_t nodeID;
    std::string objectID;
};

Resolved resolveRef(CdpSession& s, const std::string& ref) {
    const std::int64_t node = parseRef(ref);
    std::optional<json::object> reply;
    try {
        reply = s.send("DOM.resolveNode", json::object{{"backendNodeId", node}});
    } catch (const Error& e) {
        throw staleRef(ref, e);
    }
    std::string objectID;
    if (reply) {
        if (const auto* o = reply->if_contains("object"); o && o->is_object()) {
            objectID = wire::textMember(*o, "objectId");
        }
    }
    if (objectID.empty()) {
        throw Error(ref + " is no longer on the page; take a new snapshot");
    }
    return {node, objectID};
}

struct Point {
    double x = 0;
    double y = 0;
};

Point pointFor(CdpSession& s, const std::string& ref, std::int64_t node) {
    try {
        s.send("DOM.scrollIntoViewIfNeeded", json::object{{"backendNodeId", node}});
    } catch (const Error& e) {
        if (std::string(e.what()).find("layout object") != std::string::npos) {
            throw Error(ref + " is not visible");
        }
        throw staleRef(ref, e);
    }
    std::optional<json::object> reply;
    try {
        reply = s.send("DOM.getContentQuads", json::object{{"backendNodeId", node}});
    } catch (const Error& e) {
        throw staleRef(ref, e);
    }
    double best = -1;
    Point point;
    if (reply) {
        if (const auto* quads = reply->if_contains("quads"); quads && quads->is_array()) {
            for (const auto& q : quads->get_array()) {
                const auto* a = q.if_array();
                if (!a || a->size() != 8) {
                    continue;
                }
                double c[8];
                bool ok = true;
                for (int i = 0; i < 8; ++i) {
                    if (!(*a)[i].is_number()) {
                        ok = false;
                        break;
                    }
                    c[i] = (*a)[i].to_number<double>();
                }
                if (!ok) {
                    continue;
                }
                double sum = 0;
                for (int i = 0; i < 4; ++i) {
                    const int j = (i + 1) % 4;
                    sum += c[2 * i] * c[2 * j + 1] - c[2 * j] * c[2 * i + 1];
                }
                const double area = std::fabs(sum) / 2;
                if (area > best) {
                    best = area;
                    point = {(c[0] + c[2] + c[4] + c[6]) / 4, (c[1] + c[3] + c[5] + c[7]) / 4};
                }
            }
        }
    }
    if (best < 1) {
        throw Error(ref + " is not visible");
    }
    return point;
}

Point clickablePoint(CdpSession& s, const std::string& ref) {
    const auto resolved = resolveRef(s, ref);
    std::string last;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) {
            s.runner.sleep(std::chrono::milliseconds(200));
        }
        const Point p = pointFor(s, ref, resolved.nodeID);
        const auto answer =
            s.callFunction(resolved.objectID, kOcclusionCheck, json::array{p.x, p.y},
                           json::object{{"returnByValue", true}});
        last = wire::textMember(answer, "value");
        if (last.empty()) {
            return p;
        }
    }
    throw Error(ref + " is covered by " + last +
                "; deal with that element first, for example by closing a dialog or banner");
}

void showCursor(CdpSession& s, double x, double y) {
    try {
        s.runner.invoke(
            "moveMouse",
            json::object{{"tabId", s.tabID}, {"x", x}, {"y", y}, {"waitForArrival", s.visible}});
    } catch (const Error&) {
    }
}

void moveMouse(CdpSession& s, double x, double y) {
    s.write("Input.dispatchMouseEvent", json::object{{"type", "mouseMoved"}, {"x", x}, {"y", y}},
            Duration(0));
}

json::object resultOf(json::object result) {
    return json::object{{"result", std::move(result)}};
}

int buttonBit(const std::string& button) {
    if (button == "left") {
        return 1;
    }
    if (button == "right") {
        return 2;
    }
    if (button == "middle") {
        return 4;
    }
    return 0;
}

} // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') {
            return c - 'A';
        }
        if (c >= 'a' && c <= 'z') {
            return c - 'a' + 26;
        }
        if (c >= '0' && c <= '9') {
            return c - '0' + 52;
        }
        if (c == '+') {
            return 62;
        }
        if (c == '/') {
            return 63;
        }
        return -1;
    };
    while (!text.empty() && text.back() == '=') {
        text.remove_suffix(1);
    }
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) {
            return std::nullopt;
        }
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

std::int64_t parseRef(const std::string& ref) {
    std::string s = trimSpace(ref);
    if (!s.empty() && s[0] == 'e') {
        s = s.substr(1);
    }
    std::int64_t n = 0;
    bool ok = !s.empty() && s.size() < 19;
    for (char c : s) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        n = n * 10 + (c - '0');
    }
    if (!ok || n <= 0) {
        throw Error("invalid ref " + wire::quote(ref) + "; use a ref from snapshot, like e42");
    }
    return n;
}

json::object clickRef(ActionRunner& runner, std::int64_t tab, const std::string& ref,
                      const std::string& buttonName, bool doubleClick) {
    const std::string button = buttonName.empty() ? "left" : buttonName;
    const int bit = buttonBit(button);
    if (bit == 0) {
        throw Error("button must be left, right, or middle, not " + wire::quote(button));
    }
    auto s = openPage(runner, tab);
    const Point p = clickablePoint(*s, ref);
    showCursor(*s, p.x, p.y);
    moveMouse(*s, p.x, p.y);
    for (int count = 1; count <= (doubleClick ? 2 : 1); ++count) {
        s->send("Input.dispatchMouseEvent", json::object{{"type", "mousePressed"},
                                                         {"x", p.x},
                                                         {"y", p.y},
                                                         {"button", button},
                                                         {"buttons", bit},
                                                         {"clickCount", count}});
        s->send("Input.dispatchMouseEvent", json::object{{"type", "mouseReleased"},
                                                         {"x", p.x},
                                                         {"y", p.y},
                                                         {"button", button},
                                                         {"buttons", 0},
                                                         {"clickCount", count}});
    }
    json::object result{{"action", "click"}};
    if (!ref.empty()) {
        result["ref"] = ref;
    }
    return resultOf(std::move(result));
}

json::object hoverRef(ActionRunner& runner, std::int64_t tab, const std::string& ref) {
    auto s = openPage(runner, tab);
    const auto resolved = resolveRef(*s, ref);
    const Point p = pointFor(*s, ref, resolved.nodeID);
    showCursor(*s, p.x, p.y);
    moveMouse(*s, p.x, p.y);
    dispatchKey(*s, "keyUp", shiftKey(), 0, {});
    return resultOf(json::object{{"action", "hover"}, {"ref", ref}});
}

json::object fillRef(ActionRunner& runner, std::int64_t tab, const std::string& ref,
                     const std::string& text, bool submit) {
    auto s = openPage(runner, tab);
    const auto resolved = resolveRef(*s, ref);
    try {
        s->send("DOM.scrollIntoViewIfNeeded", json::object{{"backendNodeId", resolved.nodeID}});
    } catch (const Error& e) {
        if (e.is(wire::ErrorKind::DialogOpen)) {
            throw;
        }
    }
    const auto answer = s->callFunction(resolved.objectID, kFieldPreparation, json::array{text},
                                        json::object{{"returnByValue", true}});
    if (wire::textMember(answer, "value") == "type") {
        if (!text.empty()) {
            s->send("Input.insertText", json::object{{"text", text}});
        } else {
            pressKey(*s, "Delete");
        }
    }
    if (submit) {
        pressKey(*s, "Enter");
    }
    return resultOf(json::object{{"action", "fill"}, {"ref", ref}});
}

json::object pressKeyOn(ActionRunner& runner, std::int64_t tab, const std::string& ref,
                        const std::string& key) {
    parseKeyPress(key);
    auto s = openPage(runner, tab);
    if (!ref.empty()) {
        const auto resolved = resolveRef(*s, ref);
        s->callFunction(resolved.objectID, kFocus, {});
    }
    pressKey(*s, key);
    json::object result{{"action", "press_key"}};
    if (!ref.empty()) {
        result["ref"] = ref;
    }
    result["key"] = key;
    return resultOf(std::move(result));
}

json::object selectOptions(ActionRunner& runner, std::int64_t tab, const std::string& ref,
                           const std::vector<std::string>& values) {
    auto s = openPage(runner, tab);
    const auto resolved = resolveRef(*s, ref);
    json::array list;
    for (const auto& v : values) {
        list.emplace_back(v);
    }
    const auto answer = s->callFunction(resolved.objectID, kSelectOptions, json::array{list},
                                        json::object{{"returnByValue", true}});
    const auto* selected = answer.if_contains("value");
    return resultOf(json::object{{"action", "select_option"},
                                 {"ref", ref},
                                 {"selected", selected ? *selected : json::value(json::array{})}});
}

json::object scrollPage(ActionRunner& runner, std::int64_t tab, const std::string& ref,
                        const std::string& direction, double amount) {
    if (direction != "up" && direction != "down" && direction != "left" && direction != "right") {
        throw Error("direction must be up, down, left, or right, not " + wire::quote(direction));
    }
    auto s = openPage(runner, tab);
    std::string objectID;
    if (!ref.empty()) {
        objectID = resolveRef(*s, ref).objectID;
    } else {
        objectID = wire::textMember(
            remoteObject(s->send("Runtime.evaluate", json::object{{"expression", "document"}})),
            "objectId");
    }
    const auto answer =
        s->callFunction(objectID, kScroll, json::array{direction, amount <= 0 ? 1.0 : amount},
                        json::object{{"returnByValue", true}});
    const auto* value = answer.if_contains("value");
    json::object result{{"action", "scroll"}};
    if (!ref.empty()) {
        result["ref"] = ref;
    }
    result["direction"] = direction;
    if (value && value->is_object()) {
        const auto& v = value->get_object();
        result["moved"] = v.contains("moved") ? v.at("moved") : json::value(false);
        result["atEnd"] = v.contains("atEnd") ? v.at("atEnd") : json::value(false);
    }
    return resultOf(std::move(result));
}

json::object handleDialog(ActionRunner& runner, std::int64_t tab, bool accept,
                          const std::string& promptText) {
    runner.attach(tab);
    auto s = CdpSession::open(runner, tab);
    std::optional<json::object> recorded;
    if (auto it = runner.dialogs.find(tab); it != runner.dialogs.end()) {
        recorded = it->second;
        runner.dialogs.erase(it);
    }
    json::object params{{"accept", accept}};
    if (!promptText.empty()) {
        params["promptText"] = promptText;
    }
    try {
        s->send("Page.handleJavaScriptDialog", params);
    } catch (const Error& e) {
        if (std::string(e.what()).find("No dialog is showing") != std::string::npos) {
            throw Error("no JavaScript dialog is open on this tab");
        }
        throw;
    }
    json::object result{{"accepted", accept}};
    if (recorded) {
        if (const auto* m = recorded->if_contains("message"); m && m->is_string()) {
            result["message"] = *m;
        }
    }
    return resultOf(std::move(result));
}

Screenshot pageScreenshot(ActionRunner& runner, std::int64_t tab, bool fullPage) {
    auto s = openPage(runner, tab);
    const auto doc = s->waitForDocument();
    const auto metrics = s->send("Page.getLayoutMetrics", {}).value_or(json::object{});
    auto number = [](const json::object* o, const char* key) {
        if (!o) {
            return 0.0;
        }
        const auto* v = o->if_contains(key);
        return v && v->is_number() ? v->to_number<double>() : 0.0;
    };
    const auto* visual = metrics.if_contains("cssVisualViewport");
    const json::object* vv = visual ? visual->if_object() : nullptr;
    double x = number(vv, "pageX"), y = number(vv, "pageY"), w = number(vv, "clientWidth"),
           h = number(vv, "clientHeight");
    json::object params{{"format", "jpeg"}, {"quality", 80}};
    std::string note = "Viewport screenshot.";
    if (fullPage) {
        const auto* content = metrics.if_contains("cssContentSize");
        const json::object* cs = content ? content->if_object() : nullptr;
        const double height = number(cs, "height");
        x = 0;
        y = 0;
        w = number(cs, "width");
        h = std::min(height, 10000.0);
        params["captureBeyondViewport"] = true;
        note = "Full-page screenshot.";
        if (height > 10000) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "Full-page screenshot of the top %d of %.0f CSS pixels.",
                          10000, height);
            note = buf;
        }
    }
    if (w > 0 && h > 0) {
        params["clip"] = json::object{
            {"x", x}, {"y", y}, {"width", w}, {"height", h}, {"scale", 1 / doc.devicePixelRatio}};
    }
    const auto shot = s->send("Page.captureScreenshot", params).value_or(json::object{});
    const std::string data = wire::textMember(shot, "data");
    if (data.empty()) {
        throw Error("Chrome returned an empty screenshot");
    }
    return {data, doc.title, doc.url, note};
}

json::object screenshotResponse(const Screenshot& shot, const std::string& outputPath) {
    json::object result{{"title", shot.title}, {"url", shot.url}, {"note", shot.note}};
    if (outputPath.empty()) {
        result["data"] = shot.data;
        return resultOf(std::move(result));
    }
    const auto bytes = decodeBase64(shot.data);
    if (!bytes) {
        throw Error("screenshot data is not valid base64");
    }
    const int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw wire::systemError("open " + outputPath,
                                std::error_code(errno, std::generic_category()));
    }
    ::fchmod(fd, 0600);
    std::size_t off = 0;
    while (off < bytes->size()) {
        const ssize_t n = ::write(fd, bytes->data() + off, bytes->size() - off);
        if (n < 0) {
            const auto ec = std::error_code(errno, std::generic_category());
            ::close(fd);
            throw wire::systemError("write " + outputPath, ec);
        }
        off += static_cast<std::size_t>(n);
    }
    ::close(fd);
    result["path"] = outputPath;
    return resultOf(std::move(result));
}

} // namespace torvane::browser
