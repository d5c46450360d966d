#pragma once
// Pairing the user's phone by text message.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// The state of the phone pairing.
enum class PhoneState { confirm, connecting, off, paired, pairing };
template <>
struct EnumTable<PhoneState> {
    static constexpr std::string_view name = "PhoneState";
    static constexpr EnumEntry<PhoneState> entries[] = {
        {PhoneState::confirm, "confirm"}, {PhoneState::connecting, "connecting"},
        {PhoneState::off, "off"},         {PhoneState::paired, "paired"},
        {PhoneState::pairing, "pairing"},
    };
};

// The pairing state: result of the phone methods, payload of "phone.updated".
struct PhoneSnapshot {
    std::optional<std::string> code{};
    std::optional<std::string> expiresAt{};
    std::optional<std::string> handle{};
    std::optional<std::string> number{};
    PhoneState state{};
    std::optional<std::string> token{};

    friend bool operator==(const PhoneSnapshot&, const PhoneSnapshot&);
};
TORVANE_DESCRIBE_RECORD(PhoneSnapshot, (code, expiresAt, handle, number, state, token))

// Parameters of "phone.confirm": the phone to connect.
struct PhoneConfirmParameters {
    std::string handle;

    friend bool operator==(const PhoneConfirmParameters&, const PhoneConfirmParameters&);
};
TORVANE_DESCRIBE_RECORD(PhoneConfirmParameters, (handle))

} // namespace torvane::contracts
