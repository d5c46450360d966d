#include "JsonCoding.h"

#include <boost/json/parse.hpp>
#include <limits>
#include <stdexcept>

namespace torvane::contracts {

namespace {

std::string kindName(const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::null:
        return "null";
    case boost::json::kind::bool_:
        return "a boolean";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
        return "a number";
    case boost::json::kind::string:
        return "a string";
    case boost::json::kind::array:
        return "an array";
    case boost::json::kind::object:
        return "an object";
    }
    return "a value";
}

std::string stepsText(const std::vector<CodingPath::Step>& steps) {
    std::string out;
    for (const auto& s : steps) {
        if (const auto* key = std::get_if<std::string>(&s)) {
            if (!out.empty()) {
                out += '.';
            }
            out += *key;
        } else {
            out += '[' + std::to_string(std::get<std::size_t>(s)) + ']';
        }
    }
    return out;
}

const char* kindText(DecodingError::Kind kind) {
    switch (kind) {
    case DecodingError::Kind::keyNotFound:
        return "key not found";
    case DecodingError::Kind::valueNotFound:
        return "value not found";
    case DecodingError::Kind::typeMismatch:
        return "type mismatch";
    case DecodingError::Kind::dataCorrupted:
        return "data corrupted";
    }
    return "decoding failed";
}

[[noreturn]] void mismatchOrMissing(const boost::json::value& in, CodingPath& path,
                                    std::string_view expected) {
    if (in.is_null()) {
        throw DecodingError::valueNotFound(path, expected);
    }
    throw DecodingError::typeMismatch(path, expected, in);
}

} // namespace

std::vector<CodingPath::Step> CodingPath::steps() const {
    std::vector<Step> owned;
    owned.reserve(steps_.size());
    for (const auto& s : steps_) {
        if (const auto* key = std::get_if<std::string_view>(&s)) {
            owned.emplace_back(std::string(*key));
        } else {
            owned.emplace_back(std::get<std::size_t>(s));
        }
    }
    return owned;
}

std::string CodingPath::text() const {
    return stepsText(steps());
}

DecodingError::DecodingError(Kind kind, std::vector<CodingPath::Step> path, std::string description)
    : kind_(kind)
    , path_(std::move(path))
    , description_(std::move(description)) {
    std::string where = stepsText(path_);
    message_ = std::string(kindText(kind_)) + " at " +
               (where.empty() ? std::string("the root") : where) + ": " + description_;
}

std::string DecodingError::pathText() const {
    return stepsText(path_);
}

DecodingError DecodingError::keyNotFound(const CodingPath& path, std::string_view key) {
    return {Kind::keyNotFound, path.steps(),
            "No value associated with key \"" + std::string(key) + "\"."};
}

DecodingError DecodingError::valueNotFound(const CodingPath& path, std::string_view expected) {
    return {Kind::valueNotFound, path.steps(),
            "Expected " + std::string(expected) + " but found null instead."};
}

DecodingError DecodingError::typeMismatch(const CodingPath& path, std::string_view expected,
                                          const boost::json::value& found) {
    return {Kind::typeMismatch, path.steps(),
            "Expected " + std::string(expected) + " but found " + kindName(found) + " instead."};
}

DecodingError DecodingError::dataCorrupted(const CodingPath& path, std::string description) {
    return {Kind::dataCorrupted, path.steps(), std::move(description)};
}

boost::json::parse_options parseOptions() {
    boost::json::parse_options options;
    options.max_depth = maxNestingDepth;
    return options;
}

boost::json::value parseText(std::string_view text, boost::json::storage_ptr storage) {
    boost::system::error_code ec;
    auto v = boost::json::parse(text, ec, std::move(storage), parseOptions());
    if (ec) {
        CodingPath root;
        throw DecodingError::dataCorrupted(root,
                                           "The given data was not valid JSON: " + ec.message());
    }
    return v;
}

bool Codec<bool>::read(const boost::json::value& in, CodingPath& path) {
    if (const auto* b = in.if_bool()) {
        return *b;
    }
    mismatchOrMissing(in, path, "a boolean");
}

std::int64_t Codec<std::int64_t>::read(const boost::json::value& in, CodingPath& path) {
    if (const auto* i = in.if_int64()) {
        return *i;
    }
    if (const auto* u = in.if_uint64()) {
        if (*u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(*u);
        }
        throw DecodingError::dataCorrupted(path, "The number " + std::to_string(*u) +
                                                     " does not fit a 64-bit integer.");
    }
    if (const auto* d = in.if_double()) {
        // The parser gives a whole number outside the signed 64-bit range as a double, rounded:
        // one a little below -2^63 arrives as -2^63 exactly. So only a double strictly between
        // -2^63 and 2^63 surely stands for a number inside the range.
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (!(*d > -limit && *d < limit)) {
            throw DecodingError::dataCorrupted(path, "The number " + boost::json::serialize(in) +
                                                         " does not fit a 64-bit integer.");
        }
        // A whole number written with a fraction or an exponent (3.0, 3e0) is accepted.
        double whole = 0;
        if (std::modf(*d, &whole) != 0.0) {
            throw DecodingError::dataCorrupted(path, "The number " + boost::json::serialize(in) +
                                                         " is not a whole 64-bit integer.");
        }
        return static_cast<std::int64_t>(*d);
    }
    mismatchOrMissing(in, path, "an integer");
}

std::uint64_t Codec<std::uint64_t>::read(const boost::json::value& in, CodingPath& path) {
    if (const auto* u = in.if_uint64()) {
        return *u;
    }
    if (const auto* i = in.if_int64()) {
        if (*i >= 0) {
            return static_cast<std::uint64_t>(*i);
        }
        throw DecodingError::dataCorrupted(path, "The number " + std::to_string(*i) +
                                                     " does not fit an unsigned 64-bit integer.");
    }
    if (const auto* d = in.if_double()) {
        double whole = 0;
        if (std::modf(*d, &whole) == 0.0 && *d >= 0 && *d < 18446744073709551616.0) {
            return static_cast<std::uint64_t>(*d);
        }
        throw DecodingError::dataCorrupted(path, "The number " + boost::json::serialize(in) +
                                                     " is not a whole unsigned 64-bit integer.");
    }
    mismatchOrMissing(in, path, "an integer");
}

int Codec<int>::read(const boost::json::value& in, CodingPath& path) {
    auto v = Codec<std::int64_t>::read(in, path);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        throw DecodingError::dataCorrupted(path, "The number " + std::to_string(v) +
                                                     " does not fit a 32-bit integer.");
    }
    return static_cast<int>(v);
}

void Codec<double>::write(double v, boost::json::value& out) {
    if (!std::isfinite(v)) {
        throw EncodingError("A number that is not finite cannot be written as JSON.");
    }
    out = v;
}

double Codec<double>::read(const boost::json::value& in, CodingPath& path) {
    if (in.is_number()) {
        // The parser turns a number beyond a double's range (1e400) into an infinity, which no
        // JSON can hold: the number does not fit its member.
        const double v = in.to_number<double>();
        if (!std::isfinite(v)) {
            throw DecodingError::dataCorrupted(path, "The number " + boost::json::serialize(in) +
                                                         " does not fit a 64-bit floating-point"
                                                         " number.");
        }
        return v;
    }
    mismatchOrMissing(in, path, "a number");
}

std::string Codec<std::string>::read(const boost::json::value& in, CodingPath& path) {
    if (const auto* s = in.if_string()) {
        return std::string(s->data(), s->size());
    }
    mismatchOrMissing(in, path, "a string");
}

double secondsSinceReferenceDate(Date date) {
    return std::chrono::duration<double>(date - referenceDate).count();
}

Date dateFromSecondsSinceReferenceDate(double seconds) {
    // Date counts nanoseconds in 64 bits from 1970: about 292 years either way, so it ends in
    // 2262. Measured from 2001 the range is lopsided, and a time past its end must be refused
    // rather than wrap around to a time centuries earlier.
    constexpr double nanosPerSecond = 1e9;
    constexpr double referenceSeconds = 978307200.0; // 2001-01-01 from 1970
    constexpr double rangeSeconds = 9.2e9;           // just inside 2^63 nanoseconds
    constexpr double latest = rangeSeconds - referenceSeconds;
    constexpr double earliest = -rangeSeconds;
    static_assert(referenceSeconds * nanosPerSecond ==
                  static_cast<double>(referenceDate.time_since_epoch().count()));
    if (!std::isfinite(seconds) || seconds > latest || seconds < earliest) {
        throw std::out_of_range("The time " + std::to_string(seconds) + " is out of range.");
    }
    const auto nanos = static_cast<std::int64_t>(std::llround(seconds * 1e9));
    return referenceDate + std::chrono::nanoseconds(nanos);
}

void Codec<Date>::write(Date v, boost::json::value& out) {
    out = secondsSinceReferenceDate(v);
}

Date Codec<Date>::read(const boost::json::value& in, CodingPath& path) {
    if (!in.is_number()) {
        mismatchOrMissing(in, path, "a number of seconds");
    }
    try {
        return dateFromSecondsSinceReferenceDate(in.to_number<double>());
    } catch (const std::out_of_range& e) {
        throw DecodingError::dataCorrupted(path, e.what());
    }
}

namespace detail {

void failEnumRead(const boost::json::value& in, CodingPath& path, std::string_view enumName) {
    if (const auto* s = in.if_string()) {
        throw DecodingError::dataCorrupted(path, "Cannot initialize " + std::string(enumName) +
                                                     " from invalid string value \"" +
                                                     std::string(s->data(), s->size()) + "\".");
    }
    mismatchOrMissing(in, path, "a string");
}

void failRecordRead(const boost::json::value& in, CodingPath& path) {
    mismatchOrMissing(in, path, "an object");
}

[[noreturn]] void failTooDeep(CodingPath& path) {
    throw DecodingError::dataCorrupted(path, "The value nests deeper than " +
                                                 std::to_string(maxNestingDepth) + " levels.");
}

} // namespace detail

} // namespace torvane::contracts
