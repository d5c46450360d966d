#include "KinestoKit/service/ToolCallResult.h"

#include <QByteArray>
#include <boost/json/array.hpp>

namespace kinesto {

ToolResultContentItem ToolResultContentItem::text(std::string_view text) {
    return {boost::json::object{{"type", "text"}, {"text", text}}};
}

ToolResultContentItem ToolResultContentItem::pngImage(const std::vector<std::uint8_t>& png) {
    auto base64 =
        QByteArray::fromRawData(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()))
            .toBase64();
    return {boost::json::object{
        {"type", "image"},
        {"data", std::string_view(base64.constData(), std::size_t(base64.size()))},
        {"mimeType", "image/png"}}};
}

ToolCallResult ToolCallResult::text(std::string_view text, bool isError) {
    return {{ToolResultContentItem::text(text)}, isError};
}

boost::json::object ToolCallResult::asDictionary() const {
    boost::json::array items;
    for (auto& item : content) {
        items.push_back(item.dictionary);
    }
    return {{"content", std::move(items)}, {"isError", isError}};
}

std::optional<std::string> ToolCallResult::primaryText() const {
    for (auto& item : content) {
        auto* type = item.dictionary.if_contains("type");
        if (type && type->is_string() && type->as_string() == "text") {
            auto* text = item.dictionary.if_contains("text");
            if (text && text->is_string()) {
                return std::string(text->as_string());
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace kinesto
