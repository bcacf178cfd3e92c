#pragma once

#include <QPoint>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

// Reads a shown page's layout. Page scripts are off; the application's own world still runs.
inline QVariant evaluateInPage(QWebEnginePage* page, const QString& script)
{
    QVariant value;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& result) {
        value = result;
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 10000) ? value : QVariant();
}

// The centre of the largest link whose address ends with the text (a picture and its caption may both
// link), in the view's coordinates; (-1, -1) when there is none.
inline QPoint linkCentreInPage(QWebEnginePage* page, const QString& addressEnd)
{
    const QString script = QStringLiteral(
                               "(function() { let best = null; let area = 0;"
                               " for (const a of document.querySelectorAll('a')) {"
                               " const r = a.getBoundingClientRect();"
                               " if (a.href.endsWith('%1') && r.width * r.height > area) { best = r; area = r.width * r.height; } }"
                               " return best ? [best.left + best.width / 2, best.top + best.height / 2] : []; })()")
                               .arg(addressEnd);
    const QVariantList centre = evaluateInPage(page, script).toList();
    if (centre.size() != 2)
        return QPoint(-1, -1);
    return QPoint(int(centre[0].toDouble()), int(centre[1].toDouble()));
}
