#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

// Reads a file of ours (settings, language texts) whole, but never more than maxBytes: a file that is a
// link to a device or grew without end must not take the process's memory. Larger files, and what is no
// regular file, are a failure.
Result<QByteArray> ReadBoundedFile(const QString& path, qint64 maxBytes);
