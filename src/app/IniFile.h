#pragma once

#include "base/Result.h"

#include <QString>

// config.ini with the profile-file rules: "[SECTION]" lines, "KEY=value" lines, names without regard to
// case, a default for every missing key, integers as decimal text. Every read goes to the file, so a
// value written by one part of the program is seen by every other at once. Written in UTF-8, readable by
// its owner only, replaced in one step so that a crash never leaves half a file.
class IniFile
{
public:
    static constexpr int kMaxStringLength = 259;  // the profile functions read into 260 characters
    static constexpr int kMaxPathLength = 4095;   // PATH_MAX without its NUL

    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // A file that exists but cannot be read (too large, no regular file, no permission) is a failure: its
    // keys would read as their defaults. A file that does not exist is none. A write to such a file fails.
    Status readable() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    // A path, read like a string but up to kMaxPathLength: a folder the system takes reads back whole.
    QString readPath(const QString& section, const QString& key, const QString& defaultValue) const;
    int readInt(const QString& section, const QString& key, int defaultValue) const;
    bool writeString(const QString& section, const QString& key, const QString& value) const;
    bool writeInt(const QString& section, const QString& key, int value) const;
    // Creates the file, private to its owner, with the section when it does not exist yet.
    bool ensureExists(const QString& section) const;

private:
    QString m_path;
};
