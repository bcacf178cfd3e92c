#pragma once

#include <QString>

// How the journal recognises a message within one connection: by MSGID alone when it holds "@" and is
// longer than 10 characters, otherwise by MUID and MSGID together. Both are kept in the form the
// journal stores (cut to the column size), so that a long id read back still compares equal.
struct JournalIdentity
{
    QString muid;
    QString msgid;

    // muid and msgid as the runs give them (already reduced to id characters).
    static JournalIdentity of(const QString& muid, const QString& msgid);

    bool byMessageId() const;
};

// A text cut to the 255 characters of a journal text column, never inside a surrogate pair.
QString CutToTextColumn(const QString& text);
