#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The Exec key of a desktop entry (the freedesktop desktop-entry format): arguments with reserved
// characters in double quotes with ", `, $ and \ escaped inside, a literal % as %%, and then the
// string escapes of every value (\ as \\, line breaks as \n).
namespace DesktopExec {

QString quoteArgument(const QString& argument);
// The value of an Exec line for these arguments.
QString commandLine(const QStringList& arguments);
// The arguments of an Exec value; none for a value a launcher would refuse (an open quote, a bad
// escape, a field code).
std::optional<QStringList> split(const QString& value);

}  // namespace DesktopExec
