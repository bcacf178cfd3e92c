#pragma once

// Internal to src/db: SQLWCHAR (16-bit UTF-16 on unixODBC) from and to QString.

#include <QString>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR must be 16-bit UTF-16");

namespace odbctext {

// A NUL-terminated copy of the text for one call.
inline std::u16string toWide(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

inline SQLWCHAR* wide(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

inline QString fromWide(const SQLWCHAR* text, qsizetype units)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), units);
}

// Up to the first NUL, at most units.
inline QString fromWideNul(const SQLWCHAR* text, qsizetype units)
{
    qsizetype n = 0;
    while (n < units && text[n] != 0)
        ++n;
    return fromWide(text, n);
}

inline bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

}  // namespace odbctext
