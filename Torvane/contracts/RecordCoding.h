#pragma once
// The templates behind RecordCodec and record equality. Only record family .cpp files include
// this header: each instantiates the records it declares with TORVANE_DEFINE_RECORD.
//
// Writing: an object with each member under its key, in declared order; an absent optional
// member is left out, never written as null.
// Reading: the value must be an object; members are read in declared order; a required member
// must be present and not null; an optional member that is missing or null is absent; a present
// value must have the member's form; undeclared keys are ignored; the first failure ends the read.
// Equality: members compared in declared order, text under canonical equivalence.

#include "Torvane/contracts/HeapOptional.h"
#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/contracts/TextEquality.h"

#include <boost/describe/members.hpp>
#include <boost/json/object.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/pfr/tuple_size.hpp>

namespace torvane::contracts {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsOptional<HeapOptional<T>> : std::true_type {};

template <class T>
using RecordMembers = boost::describe::describe_members<T, boost::describe::mod_public>;

[[noreturn]] void failTooDeep(CodingPath& path);

// Every overload is declared before any is defined, so that nested kinds (an optional list of
// texts, an optional map) reach the rule for their contents rather than the containers' own
// operator==, which compares text byte for byte.
template <class T>
bool valuesEqual(const std::optional<T>& a, const std::optional<T>& b);
template <class T>
bool valuesEqual(const HeapOptional<T>& a, const HeapOptional<T>& b);
template <class T>
bool valuesEqual(const std::vector<T>& a, const std::vector<T>& b);
template <TextKeyedMap Map>
bool valuesEqual(const Map& a, const Map& b);

inline bool valuesEqual(const std::string& a, const std::string& b) {
    return textEquals(a, b);
}
inline bool valuesEqual(double a, double b) {
    return a == b;
} // NaN equals nothing, -0 == +0

template <class T>
bool valuesEqual(const T& a, const T& b) {
    return a == b; // integers, booleans, enumerations, dates and records (their own operator==)
}

template <class T>
bool valuesEqual(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || valuesEqual(*a, *b);
}

template <class T>
bool valuesEqual(const HeapOptional<T>& a, const HeapOptional<T>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || valuesEqual(*a, *b);
}

template <class T>
bool valuesEqual(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!valuesEqual(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

template <TextKeyedMap Map>
bool valuesEqual(const Map& a, const Map& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Keys match byte for byte in the usual case, so the sorted entries line up.
    bool lined = true;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first) {
            lined = false;
            break;
        }
        if (!valuesEqual(ia->second, ib->second)) {
            return false;
        }
    }
    if (lined) {
        return true;
    }
    // Keys that differ only in composition sort apart: pair each key with an equivalent one.
    std::vector<bool> used(b.size(), false);
    for (const auto& [key, value] : a) {
        bool found = false;
        std::size_t j = 0;
        for (auto ib = b.begin(); ib != b.end(); ++ib, ++j) {
            if (!used[j] && textEquals(key, ib->first) && valuesEqual(value, ib->second)) {
                used[j] = true;
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

} // namespace detail

template <class T>
void RecordCodec<T>::write(const T& value, boost::json::value& out) {
    auto& object = out.emplace_object();
    object.reserve(boost::mp11::mp_size<detail::RecordMembers<T>>::value);
    boost::mp11::mp_for_each<detail::RecordMembers<T>>([&](auto member) {
        const auto& field = value.*member.pointer;
        using Field = std::remove_cvref_t<decltype(field)>;
        constexpr std::string_view key = RecordKeys<T>::key(member.name);
        if constexpr (detail::IsOptional<Field>::value) {
            if (field) {
                Codec<typename Field::value_type>::write(*field, object[key]);
            }
        } else {
            Codec<Field>::write(field, object[key]);
        }
    });
}

template <class T>
T RecordCodec<T>::read(const boost::json::value& in, CodingPath& path) {
    // Every member must be named once: a member left out of the list would silently vanish.
    static_assert(boost::pfr::tuple_size_v<T> ==
                      boost::mp11::mp_size<detail::RecordMembers<T>>::value,
                  "TORVANE_DESCRIBE_RECORD must list every member of the record");
    const auto* object = in.if_object();
    if (!object) {
        detail::failRecordRead(in, path);
    }
    if (path.depth() >= maxNestingDepth) {
        detail::failTooDeep(path);
    }
    T result{};
    // Objects mostly arrive with their keys in member order (our own writer's and the host's),
    // so try the next entry before a lookup. Parsed objects hold each key once, so the two
    // ways always find the same value.
    auto next = object->begin();
    const auto end = object->end();
    auto find = [&](std::string_view key) -> const boost::json::value* {
        if (next != end && next->key() == key) {
            return &(next++)->value();
        }
        return object->if_contains(key);
    };
    boost::mp11::mp_for_each<detail::RecordMembers<T>>([&](auto member) {
        auto& field = result.*member.pointer;
        using Field = std::remove_cvref_t<decltype(field)>;
        constexpr std::string_view key = RecordKeys<T>::key(member.name);
        const boost::json::value* found = find(key);
        if constexpr (detail::IsOptional<Field>::value) {
            if (found && !found->is_null()) {
                PathScope scope(path, key);
                field = Codec<typename Field::value_type>::read(*found, path);
            }
        } else {
            if (!found) {
                throw DecodingError::keyNotFound(path, key);
            }
            PathScope scope(path, key);
            field = Codec<Field>::read(*found, path);
        }
    });
    return result;
}

template <class T>
bool recordsEqual(const T& a, const T& b) {
    bool equal = true;
    boost::mp11::mp_for_each<detail::RecordMembers<T>>([&](auto member) {
        equal = equal && detail::valuesEqual(a.*member.pointer, b.*member.pointer);
    });
    return equal;
}

} // namespace torvane::contracts

// Instantiates a record's coding and defines its equality; in the family's .cpp, inside
// namespace torvane::contracts.
#define TORVANE_DEFINE_RECORD(Record)                                                              \
    template struct RecordCodec<Record>;                                                           \
    bool operator==(const Record& a, const Record& b) {                                            \
        return recordsEqual(a, b);                                                                 \
    }

// Defines the Codec of a record declared outside this library (its Codec specialisation declared
// beside it, its members named with BOOST_DESCRIBE_STRUCT in its own namespace) by the same rules
// as the contract records. Use at namespace scope, outside any namespace.
#define TORVANE_DEFINE_RECORD_CODEC(Record)                                                        \
    namespace torvane::contracts {                                                                 \
    void Codec<Record>::write(const Record& value, boost::json::value& out) {                      \
        RecordCodec<Record>::write(value, out);                                                    \
    }                                                                                              \
    Record Codec<Record>::read(const boost::json::value& in, CodingPath& path) {                   \
        return RecordCodec<Record>::read(in, path);                                                \
    }                                                                                              \
    }
