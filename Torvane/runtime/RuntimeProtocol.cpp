#include "RuntimeProtocol.h"

#include <boost/json/monotonic_resource.hpp>

namespace torvane::runtime {

namespace {

using contracts::CodingPath;
using contracts::DecodingError;
using contracts::PathScope;

// The member under the key when present and not null.
boost::json::value* presentMember(boost::json::object& obj, std::string_view key) {
    auto* v = obj.if_contains(key);
    if (!v || v->is_null()) {
        return nullptr;
    }
    return v;
}

std::optional<std::string> optionalString(boost::json::object& obj, std::string_view key,
                                          CodingPath& path) {
    auto* v = presentMember(obj, key);
    if (!v) {
        return std::nullopt;
    }
    PathScope scope(path, key);
    if (auto* s = v->if_string()) {
        return std::string(s->data(), s->size());
    }
    throw DecodingError::typeMismatch(path, "a string", *v);
}

std::optional<JSONValue> optionalValue(boost::json::object& obj, std::string_view key) {
    auto* v = presentMember(obj, key);
    if (!v) {
        return std::nullopt;
    }
    // Numbers were checked for the whole line. A member in a reader's arena, which the next line
    // reuses, is copied into an arena of its own (one allocation); any other is moved out.
    if (v->storage().is_not_shared_and_deallocate_is_trivial()) {
        return JSONValue::fromCheckedJSON(boost::json::value(
            *v, boost::json::make_shared_resource<boost::json::monotonic_resource>()));
    }
    return JSONValue::fromCheckedJSON(std::move(*v));
}

} // namespace

boost::json::value RequestMessage::toJSON() const {
    boost::json::object out;
    out.reserve(4);
    out["kind"] = "request";
    out["id"] = id;
    out["method"] = method;
    if (params) {
        out["params"] = params->json();
    }
    return out;
}

std::string RequestMessage::text() const {
    std::string out;
    // The whole line at once, with room for the line feed the transport adds.
    out.reserve(64 + id.size() + method.size() + (params ? jsonTextSize(params->json()) : 0));
    out += R"({"kind":"request","id":)";
    appendJSONText(out, id);
    out += R"(,"method":)";
    appendJSONText(out, method);
    if (params) {
        out += R"(,"params":)";
        appendJSONText(out, params->json());
    }
    out += '}';
    return out;
}

boost::json::value PlatformResponseMessage::toJSON() const {
    boost::json::object out;
    out.reserve(5);
    out["kind"] = "platform.response";
    out["id"] = id;
    out["ok"] = ok;
    if (result) {
        out["result"] = result->json();
    }
    if (error) {
        out["error"] = *error;
    }
    return out;
}

IncomingMessage IncomingMessage::decode(boost::json::value&& line) {
    CodingPath path;
    requireFiniteNumbers(line);
    auto* obj = line.if_object();
    if (!obj) {
        throw DecodingError::typeMismatch(path, "an object", line);
    }
    IncomingMessage m;
    auto* kind = obj->if_contains("kind");
    if (!kind) {
        throw DecodingError::keyNotFound(path, "kind");
    }
    {
        PathScope scope(path, "kind");
        m.kind = contracts::Codec<std::string>::read(*kind, path);
    }
    m.id = optionalString(*obj, "id", path);
    if (auto* ok = presentMember(*obj, "ok")) {
        PathScope scope(path, "ok");
        m.ok = contracts::Codec<bool>::read(*ok, path);
    }
    m.method = optionalString(*obj, "method", path);
    m.error = optionalString(*obj, "error", path);
    m.result = optionalValue(*obj, "result");
    m.params = optionalValue(*obj, "params");
    if (auto* event = presentMember(*obj, "event")) {
        PathScope scope(path, "event");
        m.event = RuntimeEvent::decode(std::move(*event), path);
    }
    return m;
}

IncomingMessage IncomingMessage::decodeLine(std::string_view line) {
    return MessageDecoder().decode(line);
}

MessageDecoder::MessageDecoder()
    : buffer_(new unsigned char[firstBlock])
    , parser_(boost::json::storage_ptr(), contracts::parseOptions()) {}

IncomingMessage MessageDecoder::decode(std::string_view line) {
    // Nothing of the previous line is alive: what it gave was copied out or read into records.
    parser_.reset();
    arena_.emplace(buffer_.get(), firstBlock);
    parser_.reset(&*arena_);
    boost::system::error_code ec;
    parser_.write(line.data(), line.size(), ec);
    if (ec) {
        CodingPath root;
        throw DecodingError::dataCorrupted(root,
                                           "The given data was not valid JSON: " + ec.message());
    }
    return IncomingMessage::decode(parser_.release());
}

} // namespace torvane::runtime
