#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace Platform {

// The end of an operation: its value, or the error it failed with. Empty until set.
template <class T>
class Outcome {
public:
    Outcome() = default;

    static Outcome success(T value) {
        Outcome outcome;
        outcome.value_.emplace(std::move(value));
        return outcome;
    }
    static Outcome failure(std::exception_ptr error) {
        Outcome outcome;
        outcome.error_ = std::move(error);
        return outcome;
    }

    bool isSet() const { return value_.has_value() || error_ != nullptr; }
    const std::exception_ptr& error() const { return error_; }

    // The value, or the error thrown.
    T take() && {
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }
    T get() const& {
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }

private:
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <>
class Outcome<void> {
public:
    Outcome() = default;

    static Outcome success() {
        Outcome outcome;
        outcome.set_ = true;
        return outcome;
    }
    static Outcome failure(std::exception_ptr error) {
        Outcome outcome;
        outcome.set_ = true;
        outcome.error_ = std::move(error);
        return outcome;
    }

    bool isSet() const { return set_; }
    const std::exception_ptr& error() const { return error_; }

    void take() && {
        if (error_) std::rethrow_exception(error_);
    }
    void get() const& {
        if (error_) std::rethrow_exception(error_);
    }

private:
    bool set_ = false;
    std::exception_ptr error_;
};

// Runs `body` and keeps what it returned or threw.
template <class F>
auto capture(F&& body) noexcept -> Outcome<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    try {
        if constexpr (std::is_void_v<T>) {
            std::forward<F>(body)();
            return Outcome<void>::success();
        } else {
            return Outcome<T>::success(std::forward<F>(body)());
        }
    } catch (...) {
        return Outcome<T>::failure(std::current_exception());
    }
}

}  // namespace Platform
