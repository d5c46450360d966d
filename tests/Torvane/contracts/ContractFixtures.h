#pragma once
// Fixture tables of contract JSON: per record family, values that must survive writing and
// reading unchanged, and bad inputs with the failure each must give.

#include <boost/json/value.hpp>
#include <functional>
#include <string>
#include <vector>

namespace torvane::contracts::testing {

struct RoundTripCase {
    std::string name;
    std::string type;
    boost::json::value json;
};

struct BadInputCase {
    std::string name;
    std::string type;
    boost::json::value json;
    std::string kind;        // "keyNotFound", "valueNotFound", "typeMismatch" or "dataCorrupted"
    std::string path;        // e.g. "entries[0].message"; empty for the root
    std::string description; // a part the failure's description must hold; may be empty
};

struct FixtureTable {
    std::vector<RoundTripCase> roundTrip;
    std::vector<BadInputCase> bad;
};

// Reads fixtures/<family>.json.
FixtureTable loadFixtures(const std::string& family);

// What the tables can do with a contract type named in a fixture.
struct ContractType {
    // Reads the JSON as the type, writes it back and reads that again; reports a difference
    // between the written JSON and the fixture, or between the two values read, as a failure.
    std::function<void(const boost::json::value&)> roundTrip;
    // Reads the JSON as the type; throws what reading throws.
    std::function<void(const boost::json::value&)> decode;
};

// Every record and enumeration the fixtures may name, by its contract name; fails the test
// for a name that is not registered.
const ContractType& contractType(const std::string& name);

} // namespace torvane::contracts::testing
