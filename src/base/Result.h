#pragma once

#include <QString>

#include <optional>
#include <utility>

// Errors travel as values with their text; no exceptions cross a library boundary.
class Status
{
public:
    static Status success() { return Status(); }
    static Status failure(QString text) { return Status(std::move(text)); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }

private:
    Status() = default;
    explicit Status(QString text) : m_error(std::move(text)), m_failed(true) {}

    QString m_error;
    bool m_failed = false;
};

template <typename T>
class Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status failed) : m_error(failed.error()) {}
    static Result failure(QString text) { return Result(Status::failure(std::move(text))); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const QString& error() const { return m_error; }
    Status status() const { return ok() ? Status::success() : Status::failure(m_error); }

private:
    std::optional<T> m_value;
    QString m_error;
};
