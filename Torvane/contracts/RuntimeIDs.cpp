#include "Torvane/contracts/RuntimeIDs.h"

#include <array>
#include <cstdint>
#include <random>

namespace torvane::contracts::RuntimeIDs {

namespace {

std::string randomUuid() {
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = generator();
        for (std::size_t j = 0; j < 8; ++j) {
            bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace

std::string newChatID() {
    return "chat_" + randomUuid();
}

std::string executionID(std::string_view requestID) {
    return "execution_" + std::string(requestID);
}

std::string inputRequestID(std::string_view executionID, std::string_view callID) {
    std::string id(executionID);
    id += ':';
    id += callID;
    return id;
}

} // namespace torvane::contracts::RuntimeIDs
