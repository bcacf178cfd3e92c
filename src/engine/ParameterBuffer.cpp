/*
 * The factory functions fill the variant with one alternative. The accessors read it back through
 * std::get_if, so asking for the other kind gives an empty value instead of throwing.
 */
#include "engine/ParameterBuffer.h"

#include <utility>

ParameterBuffer ParameterBuffer::text(QString value)
{
    ParameterBuffer buffer;
    buffer.m_value = std::move(value);
    return buffer;
}

ParameterBuffer ParameterBuffer::bytes(QByteArray value)
{
    ParameterBuffer buffer;
    buffer.m_value = std::move(value);
    return buffer;
}

QString ParameterBuffer::textValue() const
{
    const QString* value = std::get_if<QString>(&m_value);
    return value ? *value : QString();
}

QByteArray ParameterBuffer::bytesValue() const
{
    const QByteArray* value = std::get_if<QByteArray>(&m_value);
    return value ? *value : QByteArray();
}
