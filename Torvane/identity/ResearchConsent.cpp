#include "Torvane/identity/ResearchConsent.h"

namespace torvane::contracts {

namespace {

template <class T>
T required(const boost::json::object& obj, std::string_view key, CodingPath& path) {
    const auto* v = obj.if_contains(key);
    if (!v) {
        throw DecodingError::keyNotFound(path, key);
    }
    PathScope scope(path, std::string(key));
    if (v->is_null()) {
        throw DecodingError::valueNotFound(path, "value");
    }
    return Codec<T>::read(*v, path);
}

} // namespace

void Codec<identity::ResearchConsent>::write(const identity::ResearchConsent& v,
                                             boost::json::value& out) {
    auto& obj = out.emplace_object();
    if (v.rotating) {
        obj["rotating"] = *v.rotating;
    }
    obj["enabled"] = v.enabled;
    obj["revision"] = v.revision;
    obj["cloud"] = v.cloud;
}

identity::ResearchConsent Codec<identity::ResearchConsent>::read(const boost::json::value& in,
                                                                 CodingPath& path) {
    const auto* obj = in.if_object();
    if (!obj) {
        if (in.is_null()) {
            throw DecodingError::valueNotFound(path, "object");
        }
        throw DecodingError::typeMismatch(path, "object", in);
    }
    identity::ResearchConsent c;
    if (const auto* r = obj->if_contains("rotating"); r && !r->is_null()) {
        PathScope scope(path, std::string("rotating"));
        c.rotating = Codec<bool>::read(*r, path);
    }
    c.enabled = required<bool>(*obj, "enabled", path);
    c.revision = required<std::string>(*obj, "revision", path);
    c.cloud = required<bool>(*obj, "cloud", path);
    return c;
}

} // namespace torvane::contracts
