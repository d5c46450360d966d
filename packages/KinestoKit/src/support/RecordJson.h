#pragma once
// JSON for the toolkit's records: each record declares its members once with
// BOOST_DESCRIBE_STRUCT, and that list drives writing and reading. JSON keys are the member
// names; an absent optional member is left out when written and may be missing or null when
// read. Failures throw `Error` with a text that begins with `what` (the record's name for
// people) and names the member's path.

#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kinesto::RecordJson {

namespace json = boost::json;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class Error, class T>
void write(const T& v, json::value& out, std::string_view what) {
    if constexpr (std::is_same_v<T, bool>) {
        out = v;
    } else if constexpr (std::is_integral_v<T>) {
        out = std::int64_t(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v)) {
            throw Error(std::string(what) + ": a number that is not finite cannot be written");
        }
        out = double(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = json::string(v);
    } else if constexpr (IsVector<T>::value) {
        json::array a;
        for (auto& e : v) {
            json::value item;
            write<Error>(e, item, what);
            a.push_back(std::move(item));
        }
        out = std::move(a);
    } else {
        json::object o;
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
            [&](auto d) {
                const auto& m = v.*d.pointer;
                using M = std::decay_t<decltype(m)>;
                if constexpr (IsOptional<M>::value) {
                    if (m) {
                        write<Error>(*m, o[d.name], what);
                    }
                } else {
                    write<Error>(m, o[d.name], what);
                }
            });
        out = std::move(o);
    }
}

template <class Error, class T>
T read(const json::value& in, const std::string& path, std::string_view what) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!in.is_bool()) {
            throw Error(std::string(what) + ": " + path + " must be a Boolean");
        }
        return in.as_bool();
    } else if constexpr (std::is_integral_v<T>) {
        long long n;
        if (in.is_int64()) {
            n = in.as_int64();
        } else if (in.is_uint64() && in.as_uint64() <= std::uint64_t(INT64_MAX)) {
            n = (long long)in.as_uint64();
        } else if (in.is_double() && std::trunc(in.as_double()) == in.as_double() &&
                   std::fabs(in.as_double()) < 9e15) {
            n = (long long)in.as_double();
        } else {
            throw Error(std::string(what) + ": " + path + " must be an integer");
        }
        if (n < (long long)std::numeric_limits<T>::min() ||
            n > (long long)std::numeric_limits<T>::max()) {
            throw Error(std::string(what) + ": " + path + " is out of range");
        }
        return T(n);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (in.is_int64()) {
            return T(in.as_int64());
        }
        if (in.is_uint64()) {
            return T(in.as_uint64());
        }
        if (in.is_double()) {
            return T(in.as_double());
        }
        throw Error(std::string(what) + ": " + path + " must be a number");
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!in.is_string()) {
            throw Error(std::string(what) + ": " + path + " must be a string");
        }
        return std::string(in.as_string());
    } else if constexpr (IsVector<T>::value) {
        if (!in.is_array()) {
            throw Error(std::string(what) + ": " + path + " must be a list");
        }
        T out;
        auto& a = in.as_array();
        for (std::size_t i = 0; i < a.size(); ++i) {
            out.push_back(read<Error, typename T::value_type>(
                a[i], path + "[" + std::to_string(i) + "]", what));
        }
        return out;
    } else {
        if (!in.is_object()) {
            throw Error(std::string(what) + ": " + path + " must be an object");
        }
        auto& o = in.as_object();
        T out{};
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
            [&](auto d) {
                auto& m = out.*d.pointer;
                using M = std::decay_t<decltype(m)>;
                std::string memberPath = path.empty() ? d.name : path + "." + d.name;
                auto* v = o.if_contains(d.name);
                if constexpr (IsOptional<M>::value) {
                    if (v && !v->is_null()) {
                        m = read<Error, typename M::value_type>(*v, memberPath, what);
                    }
                } else {
                    if (!v) {
                        throw Error(std::string(what) + ": missing " + memberPath);
                    }
                    m = read<Error, M>(*v, memberPath, what);
                }
            });
        return out;
    }
}

} // namespace kinesto::RecordJson
