#pragma once

#include "base/Result.h"

#include <QString>

// Flushes a file or a folder (its entries) to the disk: an fsync through a descriptor of its own.
Status SyncPath(const QString& path);
