#pragma once

#include <QString>

// What a run does with a message on the server once it is imported (OLDMSG of a connection).
enum class OldMessageRule { Keep = 0, Delete = 1, Move = 2 };

// OLDMSG and OLDFOLDER of a connection, as its dialog edits them.
struct OldMessageSetting
{
    int mode = 0;
    QString folder;

    friend bool operator==(const OldMessageSetting&, const OldMessageSetting&) = default;
};
