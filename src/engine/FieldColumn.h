#pragma once

#include <QString>

#include <cstdint>

// A target-table column as the target's driver reports it (the TNULL..TNAME keys of FIELDS).
struct FieldColumn
{
    int nullable = 0;          // TNULL: 1 when the column accepts NULL
    uint32_t precision = 0;    // TPREC: column size or precision
    int scale = 0;             // TSCAL: decimal digits
    int sqlType = 0;           // TSQLT: ODBC SQL data type code
    int autoIncrement = 0;     // TAUTO: 1 for an auto-increment column (never given a value)
    QString name;              // TNAME: exactly as the driver gives it, blanks included
};
