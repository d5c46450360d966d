// A record whose key differs from its member's name codes alike in every file that instantiates
// its codec: a family of records declared outside the contract library instantiates the record
// templates in its own .cpp, as this file does, and the linker keeps whichever copy it meets
// first.

#include "Torvane/contracts/AccessRecords.h"
#include "Torvane/contracts/RecordCoding.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace torvane::contracts {
namespace {

TEST(RecordKeys, AKeyOfItsOwnHoldsWhereverTheCodecIsInstantiated) {
    const OperationPointAccessSnapshot snapshot{true, OperationPointAccessSnapshotKind::google,
                                                OperationPoint::gmail, true};
    const auto text =
        R"({"granted":true,"kind":"google","operationPoint":"gmail","required":true})";

    boost::json::value written;
    RecordCodec<OperationPointAccessSnapshot>::write(snapshot, written);
    EXPECT_EQ(written, boost::json::parse(text));

    CodingPath path;
    const auto read =
        RecordCodec<OperationPointAccessSnapshot>::read(boost::json::parse(text), path);
    EXPECT_TRUE(read.requiresAccess());
    EXPECT_EQ(read, snapshot);
}

} // namespace
} // namespace torvane::contracts
