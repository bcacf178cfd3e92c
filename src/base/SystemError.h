#pragma once

#include <QString>

// "<what>: <the C library's text for error>", for failures of system calls.
QString SystemErrorText(const QString& what, int error);
