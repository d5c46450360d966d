#pragma once
// A record member held once and shared by whoever reads it: a value that never changes once
// made, so a reader may keep it (or point into it) for as long as it likes, and a record brought
// up to date puts another value in the place of one that changed instead of editing it. It reads,
// writes and compares as the value it holds.

#include "Torvane/contracts/JsonCoding.h"

#include <memory>
#include <utility>

namespace torvane::contracts {

template <class T>
class Shared {
public:
    Shared()
        : value_(std::make_shared<const T>()) {}
    Shared(T value)
        : value_(std::make_shared<const T>(std::move(value))) {}

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    operator const T&() const { return *value_; }
    const T& get() const { return *value_; }

    // The value's handle, which keeps it as long as it is held.
    const std::shared_ptr<const T>& handle() const { return value_; }
    // No one else holds the value.
    bool isOnlyHolder() const { return value_.use_count() == 1; }
    // The same value, not only an equal one.
    bool isSame(const Shared& other) const { return value_ == other.value_; }

    friend bool operator==(const Shared& a, const Shared& b) {
        return a.value_ == b.value_ || *a.value_ == *b.value_;
    }
    friend bool operator==(const Shared& a, const T& b) { return *a.value_ == b; }

private:
    std::shared_ptr<const T> value_;
};

template <class T>
struct Codec<Shared<T>> {
    static void write(const Shared<T>& v, boost::json::value& out) { Codec<T>::write(*v, out); }
    static Shared<T> read(const boost::json::value& in, CodingPath& path) {
        return Shared<T>(Codec<T>::read(in, path));
    }
};

} // namespace torvane::contracts
