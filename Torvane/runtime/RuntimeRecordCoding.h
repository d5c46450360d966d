#pragma once
// Defines the coding of a runtime link record from one member list, with the contract records'
// rules (strict reading, undeclared keys ignored, absent optionals left out). Only the runtime
// link's record .cpp files include this header.

#include "Torvane/contracts/RecordCoding.h"

#include <boost/describe/class.hpp>

// Use at namespace scope, outside any namespace, after BOOST_DESCRIBE_STRUCT of the record.
#define TORVANE_RUNTIME_DEFINE_CODEC(Record)                                                       \
    namespace torvane::contracts {                                                                 \
    void Codec<Record>::write(const Record& value, boost::json::value& out) {                      \
        RecordCodec<Record>::write(value, out);                                                    \
    }                                                                                              \
    Record Codec<Record>::read(const boost::json::value& in, CodingPath& path) {                   \
        return RecordCodec<Record>::read(in, path);                                                \
    }                                                                                              \
    }
