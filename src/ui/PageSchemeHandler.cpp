/*
 * Answers requests for the page scheme. setPage stores one page under a name, and requestStarted
 * serves only GETs on the page host: that page, the style sheet, the blank page or resource files.
 * Anything else fails. Resource reads stay inside the resource folder through canonical paths and
 * are bounded in size.
 */
#include "ui/PageSchemeHandler.h"

#include "app/AppPaths.h"
#include "base/BoundedFile.h"
#include "pages/CommandLink.h"
#include "pages/PageTemplates.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <optional>

namespace {

// Far above our pictures and style sheet.
constexpr qint64 kMaxResourceBytes = 16 * 1024 * 1024;

void reply(QWebEngineUrlRequestJob* job, const QByteArray& mimeType, const QByteArray& bytes)
{
    auto* buffer = new QBuffer(job);  // the job owns it and reads it after this returns
    buffer->setData(bytes);
    job->reply(mimeType, buffer);
}

// A file of the resource folder; none for a path that leaves it (links, "..").
std::optional<QByteArray> resourceFile(const QString& relative)
{
    // Canonical paths resolve links and "..", and are empty for a missing file, so a missing file
    // gives none. The appended "/" keeps out a sibling folder whose name starts with the root's.
    const QString root = QFileInfo(AppPaths::resourceFolder()).canonicalFilePath();
    const QString path = QFileInfo(AppPaths::resourceFolder() + relative).canonicalFilePath();
    if (root.isEmpty() || path.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    const Result<QByteArray> bytes = ReadBoundedFile(path, kMaxResourceBytes);
    // A failed read, including one over the size bound, also gives none.
    return bytes ? std::optional(bytes.value()) : std::nullopt;
}

}  // namespace

void PageSchemeHandler::registerScheme()
{
    QWebEngineUrlScheme scheme(kPageScheme.toLatin1());
    // Host syntax makes the address carry a host, which requestStarted compares with the page
    // host.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void PageSchemeHandler::setPage(const QString& name, const QByteArray& html)
{
    m_pageName = name;
    m_page = html;
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    // Decoded, so that a name with percent-escapes compares equal to its plain form.
    const QString path = url.path(QUrl::FullyDecoded);
    if (url.host() != kPageHost || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (path == QLatin1Char('/') + m_pageName) {
        reply(job, "text/html", m_page);
    } else if (path == QLatin1String("/pages.css")) {
        reply(job, "text/css", PageStyleSheet());
    } else if (path == BlankPageUrl().path()) {
        // Taken from the resource folder when the file is there, otherwise a bare doctype so the
        // view still gets an empty page.
        reply(job, "text/html", resourceFile(path.mid(1)).value_or(QByteArray("<!DOCTYPE html>")));
    } else if (path.startsWith(QLatin1String("/res/"))) {
        // Strips the leading "/res/" to get the path inside the resource folder.
        const QString relative = path.mid(5);
        // The type comes from the file's ending only.
        if (const auto bytes = resourceFile(relative))
            reply(job, QMimeDatabase().mimeTypeForFile(relative, QMimeDatabase::MatchExtension).name().toLatin1(),
                  *bytes);
        else
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    } else {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
}
