#pragma once

#include <QMap>
#include <QRegularExpression>
#include <QString>

// Whether page is the template filled with the given texts in their places: every placeholder named in
// fixed stands as its text exactly where the template has it, any other placeholder stands for whatever
// the page holds there, and everything between them is the template's own. A text swapped with another
// fails it, which a search for each text anywhere on the page would not notice.
inline bool PageFillsTemplate(const QString& page, const QString& templateText, const QMap<QString, QString>& fixed)
{
    static const QRegularExpression placeholder(QStringLiteral("#([A-Z][A-Z0-9]*)#"));
    QString pattern = QStringLiteral("^");
    qsizetype copied = 0;
    for (auto found = placeholder.globalMatch(templateText); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        pattern += QRegularExpression::escape(templateText.mid(copied, match.capturedStart() - copied));
        const auto text = fixed.constFind(match.captured(1));
        pattern += text == fixed.constEnd() ? QStringLiteral("(.*?)") : QRegularExpression::escape(*text);
        copied = match.capturedEnd();
    }
    pattern += QRegularExpression::escape(templateText.mid(copied)) + QLatin1Char('$');
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(page).hasMatch();
}
