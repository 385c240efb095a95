// Result<T>: a value or an Error. Result<void> carries only the outcome.
#pragma once

#include <utility>
#include <variant>

#include "platform/runtime/Error.hpp"

namespace pf {

// The variant's index is the outcome: 0 holds the value, 1 the error. Both constructors are
// implicit, so a function can return either a plain value or an Error.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        check();
        return std::get<0>(m_state);
    }
    const T& value() const& {
        check();
        return std::get<0>(m_state);
    }
    // Lets a temporary's value be moved out instead of copied. The reference points into the
    // Result, so it must not be kept beyond the full expression when the Result is a temporary.
    T&& value() && {
        check();
        return std::get<0>(std::move(m_state));
    }
    // Copies the held value, since the Result is const; the fallback is built by the caller even
    // on success.
    T valueOr(T fallback) const { return ok() ? std::get<0>(m_state) : std::move(fallback); }

    const Error& error() const {
        if (ok()) {
            fatal("Result::error() called on a success");
        }
        return std::get<1>(m_state);
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    void check() const {
        if (!ok()) {
            fatal("Result::value() called on a failure: " + std::get<1>(m_state).localizedDescription);
        }
    }
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}
    static Result success() { return {}; }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const {
        if (ok()) {
            fatal("Result::error() called on a success");
        }
        return m_error;
    }

private:
    // Default-constructed on success; m_failed alone decides the outcome, so even an Error with no
    // details counts as a failure.
    Error m_error;
    bool m_failed = false;
};

}  // namespace pf
