#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// One item of an IMAP response: an atom, a string (quoted or literal), NIL or a parenthesised list.
struct ImapValue
{
    enum class Type { Atom, String, Nil, List };

    Type type = Type::Atom;
    QByteArray text;
    QList<ImapValue> list;
    // A literal the reader read past without keeping it: its size (text stays empty).
    qint64 droppedBytes = 0;

    bool isAtom() const { return type == Type::Atom; }
    bool isString() const { return type == Type::String; }
    bool isNil() const { return type == Type::Nil; }
    bool isList() const { return type == Type::List; }
    // An atom equal to name, ignoring letter case.
    bool isAtom(const char* name) const { return isAtom() && text.compare(name, Qt::CaseInsensitive) == 0; }
    // An atom that is a non-negative decimal number fitting into 32 bits unsigned.
    std::optional<quint32> number() const
    {
        if (!isAtom() || text.isEmpty() || text.size() > 10)
            return std::nullopt;
        quint64 value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + quint64(c - '0');
        }
        if (value > 0xffffffffULL)
            return std::nullopt;
        return quint32(value);
    }
};
