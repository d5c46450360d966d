#pragma once

#include "cmd/torvane-browser/PageSession.h"

// Operations that act on a page like a person: click, hover, fill, press keys, choose options,
// scroll, answer a dialog and take a screenshot. Each targets an element by a snapshot ref and
// returns {"result": {...}}.
namespace torvane::browser {

std::int64_t parseRef(const std::string& ref);
// Standard base64 (padding optional); nullopt for anything else.
std::optional<std::string> decodeBase64(std::string_view text);

json::object clickRef(ActionRunner& runner, std::int64_t tab, const std::string& ref,
                      const std::string& button, bool doubleClick);
json::object hoverRef(ActionRunner& runner, std::int64_t tab, const std::string& ref);
json::object fillRef(ActionRunner& runner, std::int64_t tab, const std::string& ref,
                     const std::string& text, bool submit);
json::object pressKeyOn(ActionRunner& runner, std::int64_t tab, const std::string& ref,
                        const std::string& key);
json::object selectOptions(ActionRunner& runner, std::int64_t tab, const std::string& ref,
                           const std::vector<std::string>& values);
json::object scrollPage(ActionRunner& runner, std::int64_t tab, const std::string& ref,
                        const std::string& direction, double amount);
json::object handleDialog(ActionRunner& runner, std::int64_t tab, bool accept,
                          const std::string& promptText);

struct Screenshot {
    std::string data; // base64 JPEG
    std::string title;
    std::string url;
    std::string note;
};
Screenshot pageScreenshot(ActionRunner& runner, std::int64_t tab, bool fullPage);
json::object screenshotResponse(const Screenshot& shot, const std::string& outputPath);

} // namespace torvane::browser
