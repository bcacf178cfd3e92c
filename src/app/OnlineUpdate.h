#pragma once

#include "app/AppSettings.h"
#include "app/WebDownload.h"

#include <QByteArray>
#include <QString>

// The maker's web server; [CONFIG] UPDATEURL replaces it.
inline const QString kDefaultUpdateBaseUrl = QStringLiteral("https://www.tavrolin.example");
inline const QString kUpdateProductCode = QStringLiteral("QVEX");

// The numbers between the first <V>, <M>, <B> and the first </V>, </M>, </B> (any letter case), read
// like the C library's atoi; -1 where a pair is missing, in the wrong order or empty.
UpdateInfo ParseUpdateInfo(const QByteArray& text);

// major * 10000 + minor * 100 + build, without range checks (4.100.1 is above 5.0.0).
qint64 VersionNumber(int major, int minor, int build);
// Every number known and the version above our own.
bool IsNewerThanProgram(const UpdateInfo& info);

// The base address joined with a path ("https://host" + "/download/...").
QString UpdateAddress(const QString& baseUrl, const QString& path);

// Downloads "/download/online-update-<code>.txt". True when V, M and B were all found: they are stored.
// When the file lacks one of them, all three become -1. A failed download leaves info as it was.
bool CheckOnlineUpdate(UpdateInfo& info, const QString& productCode, const QString& baseUrl,
                       const DownloadLimits& limits = {});

// When the stored version is newer than ours, asks (texts 59 and 58) whether to open the download
// address (text 60) and opens it on yes. True when the question was asked, whatever the answer.
bool ShowUpdateNotice(const UpdateInfo& info);

// Requests "/install/<code>-<language>"; true when the server answered with any text.
bool SendFirstRunPing(const QString& productCode, const QString& languageCode, const QString& baseUrl,
                      const DownloadLimits& limits = {});
