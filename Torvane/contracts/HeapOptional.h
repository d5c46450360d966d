#pragma once
// An optional value kept on the heap, with the value semantics of std::optional (a copy copies
// the value, == compares values). For a member that a record holds only now and then: a list of
// such records pays a pointer for each one without it, not the value's whole size. The records'
// coding and equality treat it as they treat std::optional.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace torvane {

template <typename T>
class HeapOptional;

namespace detail {
// A plain value that a held T compares with.
template <typename U, typename T>
concept ComparesWith =
    !std::is_same_v<std::remove_cvref_t<U>, HeapOptional<T>> && requires(const T& t, const U& u) {
    t == u;
};
} // namespace detail

template <typename T>
class HeapOptional {
public:
    using value_type = T;

    HeapOptional() = default;
    HeapOptional(std::nullopt_t) {}
    HeapOptional(const T& value)
        : value_(std::make_unique<T>(value)) {}
    HeapOptional(T&& value)
        : value_(std::make_unique<T>(std::move(value))) {}
    HeapOptional(const std::optional<T>& value)
        : value_(value ? std::make_unique<T>(*value) : nullptr) {}
    HeapOptional(std::optional<T>&& value)
        : value_(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}
    template <typename U> // from what makes a T, as std::optional takes it (a text literal)
    requires(!std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, HeapOptional> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             std::is_constructible_v<T, U&&>)
        HeapOptional(U&& value) // NOLINT(bugprone-forwarding-reference-overload): never itself
        : value_(std::make_unique<T>(std::forward<U>(value))) {}
    HeapOptional(const HeapOptional& other)
        : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    HeapOptional(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(const HeapOptional& other) {
        if (this != &other) {
            value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        }
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;
    ~HeapOptional() = default;

    bool has_value() const { return bool(value_); }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    template <typename U>
    T value_or(U&& fallback) const {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() { value_.reset(); }
    template <typename... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }
    // The value as a std::optional, for the records that keep it inline.
    operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a.value_ == *b.value_);
    }
    // Equal to a value as std::optional is: holding one that compares equal.
    template <detail::ComparesWith<T> U>
    friend bool operator==(const HeapOptional& a, const U& b) {
        return a.has_value() && *a.value_ == b;
    }

private:
    std::unique_ptr<T> value_;
};

} // namespace torvane
