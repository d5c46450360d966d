#pragma once
// Declares the Codec of a record whose coding is defined in its family's .cpp file, so that a
// header naming the record brings in none of the record machinery. Use it in the namespace
// torvane::contracts.

#include "Torvane/contracts/JsonCoding.h"

#define TORVANE_RUNTIME_RECORD_CODEC(Record)                                                       \
    template <>                                                                                    \
    struct Codec<Record> {                                                                         \
        static void write(const Record& value, boost::json::value& out);                           \
        static Record read(const boost::json::value& in, CodingPath& path);                        \
    };
