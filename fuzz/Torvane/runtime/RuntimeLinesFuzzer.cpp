// Feeds arbitrary bytes, as the host's standard output cut into chunks of varying sizes, to the
// line framer and reads every line as a message of the runtime link with the reader's decoder.
// The framer hands out exactly the bytes between line feeds, whatever the chunks; a line either
// reads or fails with a decoding error, and a message that reads can be written back in the
// envelope the app uses.

#include "FuzzSupport.h"
#include "Torvane/runtime/OutputReader.h"
#include "Torvane/runtime/RuntimeProtocol.h"

#include <boost/json/serialize.hpp>
#include <string>

using namespace torvane::runtime;
using torvane::fuzz::expect;

namespace {

void readLine(MessageDecoder& decoder, std::string_view line) {
    IncomingMessage message;
    try {
        message = decoder.decode(line);
    } catch (const torvane::contracts::DecodingError& e) {
        expect(e.what()[0] != '\0', "a decoding error says what failed");
        return;
    }
    // What the link does with a message's values: answers carry them back to the host, and
    // results and parameters are read into records through their text.
    if (message.result) {
        const auto again = JSONValue::parse(message.result->text());
        expect(again == *message.result, "a result reads back equal from its own text");
    }
    if (message.id) {
        PlatformResponseMessage answer{*message.id, true, message.params, message.error};
        const std::string text = boost::json::serialize(answer.toJSON());
        expect(text.find('\n') == std::string::npos, "an answer is written on one line");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    torvane::fuzz::InputBytes input(data, size);
    const std::size_t step = 1 + input.takeByte();
    const std::string_view output = input.rest();

    LineFramer framer;
    MessageDecoder decoder; // one for the whole output, as the reader keeps it
    std::string joined;
    auto onLine = [&](std::string_view line) {
        joined.append(line);
        joined.push_back('\n');
        readLine(decoder, line);
    };
    // Chunks of growing and shrinking sizes, so lines end at every position of a chunk.
    std::size_t at = 0;
    for (std::size_t i = 0; at < output.size(); ++i) {
        const std::size_t n = std::min(output.size() - at, 1 + (step * (i + 1)) % 97);
        expect(framer.append(output.data() + at, n, onLine),
               "a short output stays under the limit");
        at += n;
    }
    expect(joined.size() + framer.waiting() == output.size(), "every byte is framed once");
    expect(output.substr(0, joined.size()) == joined, "lines come out as they went in");
    return 0;
}
