#pragma once
// The failures of the session's own operations, each with the text the user sees.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace torvane::session {

class AppSessionError : public std::runtime_error {
public:
    enum class Case { unsupportedProtocol, dataAPI, missingDevice, missingIdentity, runtimeCall };

    // The host speaks a protocol version other than the app's.
    static AppSessionError unsupportedProtocol(std::int64_t version);
    // A backend call answered with a status outside 200 to 299; `message` is the text shown.
    static AppSessionError dataAPI(const std::string& message, std::int64_t status);
    static AppSessionError missingDevice();
    static AppSessionError missingIdentity();
    // A backend call whose runtime request itself failed.
    static AppSessionError runtimeCall();

    Case errorCase() const { return case_; }
    // The reported protocol version of unsupportedProtocol.
    std::int64_t version() const { return number_; }
    // The reply's status of dataAPI.
    std::int64_t status() const { return number_; }
    // The case's name with its values in parentheses: "unsupportedProtocol(2)",
    // "dataAPI(message: \"Nope.\", status: 503)", "missingDevice".
    std::string caseDescription() const;

private:
    AppSessionError(Case c, const std::string& text, std::int64_t number = 0)
        : std::runtime_error(text)
        , case_(c)
        , number_(number) {}

    Case case_;
    std::int64_t number_ = 0;
};

} // namespace torvane::session
