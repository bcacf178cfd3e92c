#pragma once

#include <QString>

// Replaces the values of PWD= and Password= attributes (keys case-insensitive, {braced} values with
// doubled "}}" understood) by "****". Use on every connection string that is logged or shown.
QString MaskConnectionPasswords(const QString& connectString);
