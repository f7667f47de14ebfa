#pragma once

#include <QString>

#include <utility>
#include <variant>

// Why something could not be done, as the operator or the log is told. A Failure converts
// to a failed Result of any value type: `return Failure{query.lastError().text()};`.
struct Failure {
    QString message;
};

// The outcome of an operation that can fail: its value, or the message saying why there is
// none. Like std::expected<T, QString>: a value is reached only after asking whether there
// is one; there are no exceptions. [[nodiscard]]: an outcome nobody looks at is a fault.
template <class T>
class [[nodiscard]] Result
{
public:
    Result(const T &value) : m_state(std::in_place_index<0>, value) {}
    Result(T &&value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure.message)) {}

    static Result failure(const QString &message) { return Failure{message}; }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    T &value() & { return std::get<0>(m_state); }
    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    // The value, or `fallback` when there is none.
    T valueOr(T fallback) const & { return ok() ? value() : std::move(fallback); }

    // Empty when ok().
    QString error() const { return ok() ? QString() : std::get<1>(m_state); }

private:
    std::variant<T, QString> m_state;
};

// "It was done, or here is why not."
template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure) : m_error(std::move(failure.message)), m_failed(true) {}

    static Result failure(const QString &message) { return Failure{message}; }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }

    // Empty when ok().
    QString error() const { return m_error; }

private:
    QString m_error;
    bool m_failed = false;
};

// For code that still reports through a `QString *error` out-parameter: true when `result`
// is ok, else false with *error (when given) set to its message.
// FIXME: Drop once the callers of the out-parameter form return Results themselves.
template <class T>
bool succeeded(const Result<T> &result, QString *error)
{
    if (!result && error)
        *error = result.error();
    return result.ok();
}

// A failed Result of another value type carrying the same message.
template <class T>
Failure failureOf(const Result<T> &result)
{
    return Failure{result.error()};
}
