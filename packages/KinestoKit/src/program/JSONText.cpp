#include "JSONText.h"

#include <boost/json/parse.hpp>
#include <cmath>
#include <cstdint>

namespace kinesto::JSONText {

bool isUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto d = static_cast<unsigned char>(text[i + k]);
            if ((d >> 6) != 0x2) {
                return false;
            }
            code = code << 6 | (d & 0x3F);
        }
        static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

bool hasOnlyFiniteNumbers(const boost::json::value& value) {
    switch (value.kind()) {
    case boost::json::kind::double_:
        return std::isfinite(value.get_double());
    case boost::json::kind::array:
        for (const auto& item : value.get_array()) {
            if (!hasOnlyFiniteNumbers(item)) {
                return false;
            }
        }
        return true;
    case boost::json::kind::object:
        for (const auto& member : value.get_object()) {
            if (!hasOnlyFiniteNumbers(member.value())) {
                return false;
            }
        }
        return true;
    default:
        return true;
    }
}

std::variant<boost::json::value, std::string> parseObjectOrArray(std::string_view text) {
    boost::system::error_code ec;
    auto value = boost::json::parse(text, ec);
    if (ec) {
        return ec.message();
    }
    if (!value.is_object() && !value.is_array()) {
        return std::string("the top level is not an object or an array");
    }
    return value;
}

} // namespace kinesto::JSONText
