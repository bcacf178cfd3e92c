/*
 * Joins what with strerror's text, decoded as local 8-bit.
 */
#include "base/SystemError.h"

#include <cstring>

QString SystemErrorText(const QString& what, int error)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}
