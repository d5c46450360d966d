// The link's reader and writer each need a handle that interrupts them on a stop. When none can
// be made, they must say so at once rather than run on with a stop that can never get through.

#include "Torvane/runtime/OutputReader.h"
#include "Torvane/runtime/RuntimeTransport.h"

#include <QObject>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

using namespace torvane::runtime;

namespace {

// Runs `work` while this process can open no further descriptor: every number below the limit
// is taken.
template <class Work>
void withoutFreeDescriptors(Work&& work) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    work();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// The sanitizer build's runtime needs descriptors of its own to check an object's type and to
// symbolise a report; in a process that has none left it reports sound code (a thrown
// std::system_error as an object with an invalid vptr). The normal build runs these cases.
class WakeUpHandle : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizers cannot check a process without free descriptors";
#endif
    }
};

template <class Make>
void expectTooManyFiles(Make&& make, const std::string& what) {
    try {
        make();
        ADD_FAILURE() << "made without a wake-up handle";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::error_code(EMFILE, std::generic_category()));
        EXPECT_EQ(std::string(e.what()), what + ": Too many open files");
    }
}

TEST_F(WakeUpHandle, AReaderThatCouldNotBeInterruptedIsNeverMade) {
    withoutFreeDescriptors([] {
        expectTooManyFiles(
            [] { OutputReader::make([](IncomingMessage&&) { return true; }, [](auto) {}); },
            "Making the output reader's wake-up handle failed");
    });
    // With a descriptor to spare the reader is made.
    EXPECT_TRUE(OutputReader::make([](IncomingMessage&&) { return true; }, [](auto) {}));
}

TEST_F(WakeUpHandle, AWriterThatCouldNotBeInterruptedIsNeverPrepared) {
    QObject home;
    std::optional<RuntimeTransport> transport;
    withoutFreeDescriptors([&] {
        // Made without its handle, it refuses to be prepared for a host.
        transport.emplace(std::make_shared<MainThreadHandoff>(&home));
        expectTooManyFiles([&] { transport->prepare(); },
                           "Making the transport's wake-up handle failed");
    });
    // Once a descriptor is free again, the handle is made and kept.
    transport->prepare();
    transport->prepare();
}

} // namespace
