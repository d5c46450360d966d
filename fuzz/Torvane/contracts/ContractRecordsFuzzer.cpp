// Reads the largest records the host sends from arbitrary JSON text. The first byte picks the
// record. A record that reads must write again and read back equal, writing the same text both
// times; one that does not read must fail with a decoding error and nothing else.

#include "FuzzSupport.h"
#include "Torvane/contracts/BrowserRecords.h"
#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ChatRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/HomeFolderRecords.h"
#include "Torvane/contracts/KnowledgeRecords.h"
#include "Torvane/contracts/MeetingRecords.h"
#include "Torvane/contracts/PhoneRecords.h"
#include "Torvane/contracts/PrivacyRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/contracts/SyncedFolderRecords.h"
#include "Torvane/contracts/WorkspaceRecords.h"

#include <string>

using namespace torvane::contracts;
using torvane::fuzz::expect;

namespace {

template <class T>
void roundTrip(std::string_view text) {
    T value;
    try {
        value = decodeText<T>(text);
    } catch (const DecodingError& e) {
        expect(e.what()[0] != '\0', "a decoding error says what failed");
        return;
    }
    const std::string written = encodeText(value);
    T again;
    try {
        again = decodeText<T>(written);
    } catch (const DecodingError& e) {
        torvane::fuzz::fail("a record that read does not read back from its own text", e.what());
    }
    expect(again == value, "a record reads back equal from its own text", written);
    expect(encodeText(again) == written, "writing a record twice gives the same text", written);
    if constexpr (std::is_same_v<T, ChatUpdate>) {
        // A patch applies to a snapshot of any shape.
        if (again.snapshot && again.patch) {
            const ChatSnapshot patched = again.snapshot->applying(*again.patch);
            expect(decodeText<ChatSnapshot>(encodeText(patched)) == patched,
                   "a patched chat list reads back equal");
        }
    }
}

using Reader = void (*)(std::string_view);
constexpr Reader readers[] = {
    roundTrip<ChatSnapshot>,
    roundTrip<Chat>,
    roundTrip<ChatUpdate>,
    roundTrip<SuggestionsSnapshot>,
    roundTrip<RoruzSnapshot>,
    roundTrip<HomeFoldersSnapshot>,
    roundTrip<ExecutionsSnapshot>,
    roundTrip<MeetingsSnapshot>,
    roundTrip<MeetingUpdate>,
    roundTrip<WorkspaceSnapshot>,
    roundTrip<BrowserSnapshot>,
    roundTrip<PrivacySnapshot>,
    roundTrip<SyncedFoldersSnapshot>,
    roundTrip<PhoneSnapshot>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    torvane::fuzz::InputBytes input(data, size);
    const auto choice = input.takeByte() % std::size(readers);
    readers[choice](input.rest());
    return 0;
}
