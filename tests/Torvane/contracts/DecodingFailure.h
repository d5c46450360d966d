#pragma once
// Checks that a read fails the way it must: with a DecodingError of the given kind, at the given
// path, with the given description. A read that fails with the right kind but a wrong path or
// text fails the check too, since the path and text are what the logs and the user see.
//
//   EXPECT_TRUE(decodingFails([&] { decodeText<Tab>(bad); }, Kind::typeMismatch, "id",
//                             "Expected an integer but found a string instead."));

#include "Torvane/contracts/JsonCoding.h"

#include <exception>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <string_view>

namespace torvane::contracts::testing {

inline const char* decodingKindName(DecodingError::Kind kind) {
    switch (kind) {
    case DecodingError::Kind::keyNotFound:
        return "keyNotFound";
    case DecodingError::Kind::valueNotFound:
        return "valueNotFound";
    case DecodingError::Kind::typeMismatch:
        return "typeMismatch";
    case DecodingError::Kind::dataCorrupted:
        return "dataCorrupted";
    }
    return "?";
}

template <class Read>
::testing::AssertionResult decodingFails(Read&& read, DecodingError::Kind kind,
                                         std::string_view path, std::string_view description) {
    try {
        read();
    } catch (const DecodingError& e) {
        if (e.kind() == kind && e.pathText() == path && e.description() == description) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "failed with " << decodingKindName(e.kind()) << " at \"" << e.pathText()
               << "\": " << e.description() << "\n  expected " << decodingKindName(kind) << " at \""
               << path << "\": " << description;
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "failed with another error: " << e.what();
    }
    return ::testing::AssertionFailure() << "read without failing";
}

// One bad input of a table and the failure it must give.
struct DecodingCase {
    const char* input;
    DecodingError::Kind kind;
    const char* path;
    const char* description;
};

// Reads each case's input with `read` and checks its failure.
template <class Read>
void expectEachFails(std::span<const DecodingCase> cases, Read&& read) {
    for (const auto& c : cases) {
        EXPECT_TRUE(decodingFails([&] { read(c.input); }, c.kind, c.path, c.description))
            << c.input;
    }
}

} // namespace torvane::contracts::testing
