#pragma once

#include <QString>

#include <optional>
#include <utility>

// What kind of failure an error is, for callers that act on it rather than only report it.
enum class ErrorKind {
    Failed,          // any other failure
    Refused,         // the peer answered and refused this request; the link is still good
    ConnectionLost,  // the link to the peer broke or was never made
    TimedOut,        // the peer did not answer within its deadline
};

// Errors travel as values with their text; no exceptions cross a library boundary.
class [[nodiscard]] Status
{
public:
    static Status success() { return Status(); }
    static Status failure(QString text, ErrorKind kind = ErrorKind::Failed) { return Status(std::move(text), kind); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }
    // Failed for a success: ask ok() first.
    ErrorKind kind() const { return m_kind; }

private:
    Status() = default;
    Status(QString text, ErrorKind kind) : m_error(std::move(text)), m_failed(true), m_kind(kind) {}

    QString m_error;
    bool m_failed = false;
    ErrorKind m_kind = ErrorKind::Failed;
};

template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status failed) : m_error(failed.error()), m_kind(failed.kind()) {}
    static Result failure(QString text, ErrorKind kind = ErrorKind::Failed)
    {
        return Result(Status::failure(std::move(text), kind));
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const QString& error() const { return m_error; }
    ErrorKind kind() const { return m_kind; }
    Status status() const { return ok() ? Status::success() : Status::failure(m_error, m_kind); }

private:
    std::optional<T> m_value;
    QString m_error;
    ErrorKind m_kind = ErrorKind::Failed;
};
