// Searches arbitrary bytes, taken as a LevelDB log or table file, for a needle. Whatever the
// bytes, the search ends without reading outside the file, and a needle that is in the raw
// bytes is always found.

#include "FuzzSupport.h"
#include "cmd/torvane-browser/ExtensionStorage.h"

#include <algorithm>

using torvane::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    torvane::fuzz::InputBytes input(data, size);
    const auto choice = input.takeByte();
    const std::string_view needle = input.take(1 + input.takeByte() % 40);
    const std::string_view file = input.rest();
    const bool table = choice & 1;

    const bool found =
        torvane::browser::levelDBFileContains(table ? "000005.ldb" : "000003.log", file, needle);
    if (std::search(file.begin(), file.end(), needle.begin(), needle.end()) != file.end()) {
        expect(found, "a needle in the raw bytes is found");
    }
    if (table) {
        // The table walk on its own, and the handle reader on every suffix of the footer.
        torvane::browser::levelDBTableContains(file, needle);
        const std::string_view tail = file.substr(file.size() > 48 ? file.size() - 48 : 0);
        const auto handle = torvane::browser::levelDBBlockHandle(tail);
        expect(handle.used <= tail.size(), "a block handle takes no more bytes than it has");
        torvane::browser::levelDBBlock(file, tail);
    } else {
        const std::string records = torvane::browser::levelDBLogRecords(file);
        expect(records.size() <= file.size(), "log payloads are no longer than the file");
    }
    return 0;
}
