#pragma once

#include "base/Result.h"

#include <QString>

// Diagnostic records of an ODBC handle as text.
class OdbcDiagnostics
{
public:
    // Handle kinds, matching SQL_HANDLE_ENV/DBC/STMT.
    enum class HandleKind { Environment = 1, Connection = 2, Statement = 3 };

    // Every diagnostic record of the handle, each as "STATE: message", joined by line feeds. The message
    // keeps its white space; callers that log it flatten it. Empty when the handle has no record.
    static QString collect(HandleKind kind, void* handle);

    // The SQLSTATE of the first record, or empty text.
    static QString firstState(HandleKind kind, void* handle);

    // What a failed call's first SQLSTATE says happened: a broken link (class 08, the server shutting
    // down), a time-out, or else the server's refusal of the request.
    static ErrorKind kindOf(HandleKind kind, void* handle);
};
