/*
 * Maps template numbers to resource files, loads a template and cuts the page proper out of its
 * text. A number goes to a path through kTemplateFiles, and the path goes to text through
 * LoadTextTemplateFrom, which passes the raw file to TemplatePageText. kTemplateIds holds the
 * numbers alone, so a range-for can run over PageTemplates. A missing template gives an empty
 * string and a log line.
 */
#include "pages/PageTemplates.h"

#include "base/LogSink.h"

#include <QFile>

#include <array>

namespace {

struct TemplateFile
{
    int id;
    const char* name;
};

constexpr std::array kTemplateFiles = {
    TemplateFile{PageTemplates::kSettings, "settings.html"},
    TemplateFile{PageTemplates::kAccounts, "accounts.html"},
    TemplateFile{PageTemplates::kConnections, "connections.html"},
    TemplateFile{PageTemplates::kConnectionEditor, "connection-editor.html"},
    TemplateFile{PageTemplates::kOdbcTarget, "odbc-target.html"},
    TemplateFile{PageTemplates::kMessageLog, "message-log.html"},
    TemplateFile{PageTemplates::kSampleLoading, "sample-loading.html"},
    TemplateFile{PageTemplates::kSample, "sample.html"},
    TemplateFile{PageTemplates::kSampleNotFound, "sample-not-found.html"},
    TemplateFile{PageTemplates::kExcelHint, "excel-hint.html"},
};

// Built at compile time from kTemplateFiles, so the two lists cannot drift apart; the order
// follows the table.
constexpr std::array kTemplateIds = [] {
    std::array<int, kTemplateFiles.size()> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = kTemplateFiles[i].id;
    return ids;
}();

const QString kResourceFolder = QStringLiteral(":/templates/");

}  // namespace

const int* PageTemplates::begin()
{
    return kTemplateIds.data();
}

const int* PageTemplates::end()
{
    return kTemplateIds.data() + kTemplateIds.size();
}

QString TemplateResourcePath(int id)
{
    // A linear scan of the ten entries; an unknown number falls through to the empty string, which
    // LoadTextTemplate logs.
    for (const TemplateFile& file : kTemplateFiles)
        if (file.id == id)
            return kResourceFolder + QLatin1String(file.name);
    return QString();
}

QString TemplatePageText(const QString& text)
{
    static const QString start = QStringLiteral("<DRAVIK>");
    static const QString end = QStringLiteral("</DRAVIK>");
    QString page = text;
    // The end marker is cut first, so the start marker is looked for only before it;
    // "a<DRAVIK>b</DRAVIK>c" becomes "a<DRAVIK>b", then "b".
    if (const qsizetype at = page.indexOf(end); at >= 0)
        page.truncate(at);
    if (const qsizetype at = page.indexOf(start); at >= 0)
        page.remove(0, at + start.size());
    // A byte order mark is dropped only where it leads what is left after the start marker is cut.
    if (page.startsWith(QChar(0xFEFF)))
        page.remove(0, 1);
    page.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return page.trimmed();
}

QString LoadTextTemplateFrom(const QString& resourcePath)
{
    QFile file(resourcePath);
    if (resourcePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        addLogLine(QStringLiteral("Page template missing: %1").arg(resourcePath.isEmpty() ? QStringLiteral("(none)")
                                                                                           : resourcePath));
        return QString();
    }
    return TemplatePageText(QString::fromUtf8(file.readAll()));
}

QString LoadTextTemplate(int id)
{
    const QString path = TemplateResourcePath(id);
    if (path.isEmpty()) {
        addLogLine(QStringLiteral("Page template %1 missing").arg(id));
        return QString();
    }
    return LoadTextTemplateFrom(path);
}

QByteArray PageStyleSheet()
{
    QFile file(kResourceFolder + QStringLiteral("pages.css"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
