#pragma once

#include "mail/ImapValue.h"

#include <QByteArray>
#include <QList>

// One complete server response: a continuation request, an untagged response or the tagged completion
// of a command. Status responses (OK, NO, BAD, PREAUTH, BYE) carry their response code and text; other
// untagged responses carry their items in data.
struct ImapResponse
{
    enum class Kind { Continuation, Untagged, Tagged };

    Kind kind = Kind::Untagged;
    QByteArray tag;
    QByteArray status;  // upper-cased status word, empty for data responses
    QByteArray code;    // text inside [...] of a status response
    QByteArray text;    // human-readable text of a status response or a continuation
    QList<ImapValue> data;
    QByteArray line;    // the first line without the tag, for error texts

    bool isStatus(const char* word) const { return status == word; }
    // The response code's first word, upper-cased ("AUTHENTICATIONFAILED", "CAPABILITY", ...).
    QByteArray codeName() const
    {
        const qsizetype space = code.indexOf(' ');
        return (space < 0 ? code : code.left(space)).toUpper();
    }
};
