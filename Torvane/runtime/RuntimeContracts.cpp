#include "RuntimeContracts.h"

namespace torvane::runtime {

bool operator==(const RuntimeContracts& a, const RuntimeContracts& b) {
#define TORVANE_COMPARE(Type, member)                                                              \
    if (!(a.member == b.member)) {                                                                 \
        return false;                                                                              \
    }
    TORVANE_RUNTIME_CONTRACTS(TORVANE_COMPARE)
#undef TORVANE_COMPARE
    return true;
}

} // namespace torvane::runtime

namespace torvane::contracts {

void Codec<runtime::RuntimeContracts>::write(const runtime::RuntimeContracts& value,
                                             boost::json::value& out) {
    auto& object = out.emplace_object();
#define TORVANE_WRITE(Type, member) Codec<Type>::write(value.member, object[#Type]);
    TORVANE_RUNTIME_CONTRACTS(TORVANE_WRITE)
#undef TORVANE_WRITE
}

runtime::RuntimeContracts Codec<runtime::RuntimeContracts>::read(const boost::json::value& in,
                                                                 CodingPath& path) {
    const auto* object = in.if_object();
    if (!object) {
        detail::failRecordRead(in, path); // null is a missing value, anything else a mismatch
    }
    runtime::RuntimeContracts result;
    auto member = [&](std::string_view key) -> const boost::json::value& {
        const auto* found = object->if_contains(key);
        if (!found) {
            throw DecodingError::keyNotFound(path, key);
        }
        if (found->is_null()) {
            PathScope scope(path, key);
            throw DecodingError::valueNotFound(path, "a value");
        }
        return *found;
    };
#define TORVANE_READ(Type, field)                                                                  \
    {                                                                                              \
        const auto& value = member(#Type);                                                         \
        PathScope scope(path, std::string_view(#Type));                                            \
        result.field = Codec<Type>::read(value, path);                                             \
    }
    TORVANE_RUNTIME_CONTRACTS(TORVANE_READ)
#undef TORVANE_READ
    return result;
}

} // namespace torvane::contracts
