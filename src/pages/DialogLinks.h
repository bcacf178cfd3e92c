#pragma once

#include <QStringList>
#include <QUrl>

// The links of a dialog's own page: a small table of names, parsed as exactly as the page commands
// (CommandLink). Nothing else on such a page does anything: no page command, web address or file.
class DialogLinks
{
public:
    explicit DialogLinks(QStringList names) : m_names(std::move(names)) {}

    // The name the address commands; empty for every other address.
    QString parse(const QUrl& url) const;
    const QStringList& names() const { return m_names; }

    // The target dialog's "excel", "access" and "odbc".
    static const DialogLinks& targetDialog();
    // The field editor's "reloadsample".
    static const DialogLinks& fieldEditor();

private:
    QStringList m_names;
};
