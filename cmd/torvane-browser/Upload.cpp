#include "cmd/torvane-browser/Upload.h"

#include "cmd/torvane-browser/BrowserProfiles.h"

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::browser {

using wire::Error;

namespace {

const char* kFileInput = R"JS(function () {
  if (this.tagName === "INPUT" && (this.type || "").toLowerCase() === "file") return this;
  if (this.tagName === "LABEL" && this.control && this.control.tagName === "INPUT" &&
      (this.control.type || "").toLowerCase() === "file") return this.control;
  return null;
})JS";

const char* kClick = "function () { this.click(); }";
const char* kIsMultiple = "function () { return this.multiple === true; }";

const char* kStageChunk = R"JS(function (key, index, data) {
  const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
  const staged = this[key] || (this[key] = []);
  (staged[index] || (staged[index] = [])).push(bytes);
})JS";

const char* kAssignStaged = R"JS(function (key, files) {
  const staged = this[key] || [];
  delete this[key];
  const transfer = new DataTransfer();
  files.forEach((f, i) => transfer.items.add(new File(staged[i] || [], f.name, { type: f.type, lastModified: f.lastModified })));
  this.files = transfer.files;
  this.dispatchEvent(new Event("input", { bubbles: true, composed: true }));
  this.dispatchEvent(new Event("change", { bubbles: true }));
  return this.files.length;
})JS";

const char* kDropStaged = R"JS(function (key, files) {
  const staged = this[key] || [];
  delete this[key];
  const transfer = new DataTransfer();
  files.forEach((f, i) => transfer.items.add(new File(staged[i] || [], f.name, { type: f.type, lastModified: f.lastModified })));
  const rect = this.getBoundingClientRect();
  const init = { bubbles: true, cancelable: true, composed: true, clientX: rect.left + rect.width / 2,
                 clientY: rect.top + rect.height / 2, dataTransfer: transfer };
  this.dispatchEvent(new DragEvent("dragenter", init));
  const over = new DragEvent("dragover", init);
  this.dispatchEvent(over);
  if (!over.defaultPrevented) {
    this.dispatchEvent(new DragEvent("dragleave", init));
    return false;
  }
  this.dispatchEvent(new DragEvent("drop", init));
  return true;
})JS";

std::string encodeBase64(const unsigned char* data, std::size_t n) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    for (std::size_t i = 0; i < n; i += 3) {
        const std::uint32_t v = (static_cast<std::uint32_t>(data[i]) << 16) |
                                (i + 1 < n ? static_cast<std::uint32_t>(data[i + 1]) << 8 : 0) |
                                (i + 2 < n ? static_cast<std::uint32_t>(data[i + 2]) : 0);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < n ? table[(v >> 6) & 63] : '=';
        out += i + 2 < n ? table[v & 63] : '=';
    }
    return out;
}

json::array fileDescriptions(const std::vector<UploadFile>& files) {
    json::array list;
    for (const auto& f : files) {
        list.push_back(
            json::object{{"name", f.name}, {"type", f.mimeType}, {"lastModified", f.lastModified}});
    }
    return list;
}

void stageFile(CdpSession& s, const std::string& element, const std::string& key, std::size_t index,
               const std::string& path, std::vector<unsigned char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw wire::systemError("open " + path, std::error_code(errno, std::generic_category()));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    for (;;) {
        std::size_t filled = 0;
        bool end = false;
        while (filled < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw wire::systemError("read " + path,
                                        std::error_code(errno, std::generic_category()));
            }
            if (n == 0) {
                end = true;
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
        if (filled > 0) {
            s.callFunction(element, kStageChunk,
                           json::array{key, index, encodeBase64(buffer.data(), filled)});
        }
        if (end) {
            return;
        }
    }
}

std::string stageFiles(CdpSession& s, const std::string& element,
                       const std::vector<UploadFile>& files) {
    std::int64_t total = 0;
    for (const auto& f : files) {
        total += f.size;
    }
    if (total > kMaxStagedUpload) {
        throw Error(
            "the files total " + std::to_string(total / (1024 * 1024)) + " MB, over the " +
            std::to_string(kMaxStagedUpload / (1024 * 1024)) +
            " MB limit for uploads without \"Allow access to file URLs\" for the extension");
    }
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        throw wire::systemError("random source", std::error_code(errno, std::generic_category()));
    }
    static const char hex[] = "0123456789abcdef";
    std::string key = "__torvaneUpload";
    for (unsigned char b : random) {
        key += hex[b >> 4];
        key += hex[b & 15];
    }
    std::vector<unsigned char> buffer(kUploadChunkSize);
    for (std::size_t i = 0; i < files.size(); ++i) {
        stageFile(s, element, key, i, files[i].path, buffer);
    }
    return key;
}

std::string setInputFiles(CdpSession& s, const std::string& input,
                          const std::vector<UploadFile>& files) {
    if (files.size() > 1) {
        const auto multiple = s.callFunction(input, kIsMultiple, {}, {{"returnByValue", true}});
        const auto* v = multiple.if_contains("value");
        if (!v || !v->is_bool() || !v->get_bool()) {
            throw Error("the file input accepts only one file");
        }
    }
    json::array paths;
    for (const auto& f : files) {
        paths.emplace_back(f.path);
    }
    try {
        s.send("DOM.setFileInputFiles", json::object{{"objectId", input}, {"files", paths}});
        return "setFileInputFiles";
    } catch (const Error& e) {
        if (std::string(e.what()).find("Not allowed") == std::string::npos) {
            throw;
        }
    }
    const std::string key = stageFiles(s, input, files);
    const auto count = s.callFunction(
        input, kAssignStaged, json::array{key, fileDescriptions(files)}, {{"returnByValue", true}});
    const auto n = wholeNumber(count.if_contains("value")).value_or(-1);
    if (n != static_cast<std::int64_t>(files.size())) {
        throw Error("the file input took " + std::to_string(n) + " of " +
                    std::to_string(files.size()) + " files");
    }
    return "dataTransfer";
}

std::string openFileChooser(CdpSession& s, const std::string& element) {
    s.send("Page.enable", {});
    s.send("Page.setInterceptFileChooserDialog", json::object{{"enabled", true}});
    struct Restore {
        CdpSession& s;
        ~Restore() {
            try {
                s.runner.invoke("executeCdp",
                                json::object{{"target", {{"tabId", s.tabID}}},
                                             {"method", "Page.setInterceptFileChooserDialog"},
                                             {"commandParams", {{"enabled", false}}}});
            } catch (const std::exception&) {
            }
        }
    } restore{s};
    s.callFunction(element, kClick, {}, {{"userGesture", true}});
    const Duration wait = std::min<Duration>(s.runner.options.timeout, std::chrono::seconds(10));
    json::object chooser;
    try {
        chooser = s.waitForFileChooser(wait);
    } catch (const Error& e) {
        if (e.is(wire::ErrorKind::Timeout)) {
            throw Error("clicking the element did not open a file chooser within " +
                        durationText(wait) +
                        "; select the <input type=\"file\"> instead, or drop the files on a "
                        "drag-and-drop zone");
        }
        throw;
    }
    const auto node = wholeNumber(chooser.if_contains("backendNodeId"));
    if (!node) {
        throw Error("file chooser event did not include a backend node id");
    }
    const auto resolved = s.send("DOM.resolveNode", json::object{{"backendNodeId", *node}});
    std::string id;
    if (resolved) {
        if (const auto* o = resolved->if_contains("object"); o && o->is_object()) {
            id = wire::textMember(*o, "objectId");
        }
    }
    if (id.empty()) {
        throw Error("could not resolve the file chooser's input");
    }
    return id;
}

} // namespace

std::string mimeTypeForExtension(const std::string& extension) {
    static const std::map<std::string, std::string> types{
        {".avif", "image/avif"},
        {".css", "text/css; charset=utf-8"},
        {".csv", "text/csv"},
        {".doc", "application/msword"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".gif", "image/gif"},
        {".htm", "text/html; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".jpeg", "image/jpeg"},
        {".jpg", "image/jpeg"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".md", "text/markdown"},
        {".mp3", "audio/mpeg"},
        {".mp4", "video/mp4"},
        {".pdf", "application/pdf"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".webm", "video/webm"},
        {".webp", "image/webp"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".xml", "text/xml; charset=utf-8"},
        {".zip", "application/zip"},
    };
    auto it = types.find(toLowerAscii(extension));
    if (it == types.end()) {
        return {};
    }
    return it->second.substr(0, it->second.find(';'));
}

std::vector<UploadFile> statUploadFiles(const std::vector<std::string>& paths) {
    std::vector<UploadFile> out;
    for (const auto& p : paths) {
        std::error_code ec;
        const std::string abs = std::filesystem::absolute(p, ec).lexically_normal().string();
        struct stat st {};
        if (::stat(abs.c_str(), &st) != 0) {
            throw wire::systemError("stat " + p, std::error_code(errno, std::generic_category()));
        }
        if (!S_ISREG(st.st_mode)) {
            throw Error(p + " is not a regular file");
        }
        const auto slash = abs.rfind('/');
        const auto dot = abs.rfind('.');
        const std::string ext =
            dot != std::string::npos && (slash == std::string::npos || dot > slash)
                ? abs.substr(dot)
                : std::string();
        UploadFile f;
        f.path = abs;
        f.name = abs.substr(slash == std::string::npos ? 0 : slash + 1);
        f.mimeType = ext.empty() ? "" : mimeTypeForExtension(ext);
        f.lastModified =
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        f.size = st.st_size;
        out.push_back(std::move(f));
    }
    return out;
}

json::object uploadFiles(ActionRunner& runner, std::int64_t tab, const std::string& selector,
                         const std::vector<std::string>& paths, bool drop) {
    const auto files = statUploadFiles(paths);
    runner.attach(tab);
    auto s = CdpSession::open(runner, tab);
    const std::string element = s->querySelector(selector);
    std::string target, method;
    if (drop) {
        const std::string key = stageFiles(*s, element, files);
        const auto answer =
            s->callFunction(element, kDropStaged, json::array{key, fileDescriptions(files)},
                            {{"returnByValue", true}});
        const auto* v = answer.if_contains("value");
        if (!v || !v->is_bool() || !v->get_bool()) {
            throw Error("the element did not accept the drop: its dragover handler did not call "
                        "preventDefault()");
        }
        target = "drop";
        method = "dataTransfer";
    } else {
        std::string input = wire::textMember(s->callFunction(element, kFileInput, {}), "objectId");
        if (!input.empty()) {
            target = "input";
        } else {
            input = openFileChooser(*s, element);
            target = "fileChooser";
        }
        method = setInputFiles(*s, input, files);
    }
    json::array names;
    for (const auto& f : files) {
        names.emplace_back(f.name);
    }
    return json::object{{"result", {{"target", target}, {"method", method}, {"files", names}}}};
}

} // namespace torvane::browser
