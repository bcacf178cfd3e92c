#pragma once

#include "base/Result.h"
#include "db/OdbcConnection.h"

#include <QString>

class AppSettings;
class StopFlag;

// Export files: an SQLite file "*.qvex.db" holding the table TAVROLIN_EXPORT with the connections'
// columns and one row. The caller chooses the file and shows a failure's text (a warning with caption
// text 531 for an export, 534 for an import); the store shows nothing itself.

inline const QString kExportFileSuffix = QStringLiteral(".qvex.db");
// The largest row an import reads, all columns together.
inline constexpr qint64 kMaxImportRowBytes = 64 * 1024 * 1024;

// Writes the connection into a new export file at path, without its account (ACCOUNTID -1). The file is
// written beside the target under another name and renamed over it only when complete, so an old file
// survives a failed export. The configuration database (or a link to it) is refused as the target.
Status ExportConnection(AppSettings& settings, int connectionId, const QString& path);

// Adds the first row of an export file as a new connection without an account; gives its id. The file
// is checked first: not the configuration database or a file SQLite keeps beside it (by device and inode,
// before anything opens it), an SQLite file whose TAVROLIN_EXPORT is a plain table with exactly the
// connections' columns, a row of at most kMaxImportRowBytes, and a target string that its driver's
// allow-list of keys takes (ConnectStringRefusal). The file is read within the options' time-outs; the
// window runs the import off its thread. Once stop is raised the import adds nothing: it fails at the next
// look, the last one just before the row is written.
Result<int> ImportConnection(AppSettings& settings, const QString& path, const OdbcConnectOptions& options = {},
                             const StopFlag* stop = nullptr);
