#pragma once
// What the fuzz targets share: a failed expectation stops the run with its text, so libFuzzer
// (and the corpus replay under ctest) reports it as a finding, with the input that caused it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace torvane::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz expectation failed: %s %.*s\n", what,
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void expect(bool condition, const char* what, std::string_view detail = {}) {
    if (!condition) {
        fail(what, detail);
    }
}

// Takes leading bytes of an input as small numbers (a choice, a chunk size) and leaves the rest.
class InputBytes {
public:
    InputBytes(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size) {}

    std::uint8_t takeByte() {
        if (size_ == 0) {
            return 0;
        }
        --size_;
        return *data_++;
    }
    std::uint16_t takeShort() { return static_cast<std::uint16_t>(takeByte() | takeByte() << 8); }
    std::string_view take(std::size_t n) {
        n = n < size_ ? n : size_;
        std::string_view out(reinterpret_cast<const char*>(data_), n);
        data_ += n;
        size_ -= n;
        return out;
    }
    std::string_view rest() { return take(size_); }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

} // namespace torvane::fuzz
