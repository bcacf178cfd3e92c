#pragma once

#include <QStringList>

// The switches of one start. Each argument after the program name is one token, compared without regard
// to case; "/x" and "--x" are the same switch. A folder name that merely contains "/silent" switches nothing.
struct CommandLine
{
    bool silent = false;
    bool sleep = false;
    bool noTray = false;
    bool autoMode = false;
    bool hasConId = false;
    int conId = -1;  // -1: all enabled connections

    static CommandLine parse(const QStringList& arguments);  // arguments without the program name
};
