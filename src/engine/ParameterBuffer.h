#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

// The value one INSERT parameter is bound from. Owns its storage, which stays in place until the
// buffer is destroyed, so a binding may point into it while the statement runs.
class ParameterBuffer
{
public:
    // No value of its own (attachment data is bound straight from the message parts).
    ParameterBuffer() = default;
    static ParameterBuffer text(QString value);
    static ParameterBuffer bytes(QByteArray value);

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    bool isBytes() const { return std::holds_alternative<QByteArray>(m_value); }

    // The text (empty unless isText()).
    QString textValue() const;
    // The bytes (empty unless isBytes()).
    QByteArray bytesValue() const;

private:
    std::variant<std::monostate, QString, QByteArray> m_value;
};
