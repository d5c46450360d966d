#pragma once
// The identifiers the app makes itself for runtime requests.

#include <string>
#include <string_view>

namespace torvane::contracts::RuntimeIDs {

// "chat_" and a new random (version 4) UUID in lower case: 41 characters.
std::string newChatID();

// The id of the execution the runtime starts for a run request: "execution_" and the request
// id, unchanged.
std::string executionID(std::string_view requestID);

// The id of an input request within an execution: the execution id, ":" and the call id,
// each unchanged.
std::string inputRequestID(std::string_view executionID, std::string_view callID);

} // namespace torvane::contracts::RuntimeIDs
