#pragma once

#include <QString>

// Tagged text: a flat run of "<TAG>value</TAG>" elements with &, < and > of the values escaped.

// "&" -> "&amp;", then "<" -> "&lt;", then ">" -> "&gt;". Also the HTML escape of page values.
QString XmlEscape(const QString& text);
// The reverse, in the order "&lt;", "&gt;", "&amp;".
QString XmlUnescape(const QString& text);

QString XmlElement(const QString& tag, const QString& value);
QString XmlElementInt(const QString& tag, int value);
QString XmlElementULong(const QString& tag, unsigned long value);

// The first element with the tag: trimmed and unescaped; empty when missing.
QString XmlGetElement(const QString& tagged, const QString& tag);
// The trimmed raw value as the C library's atoi / strtoul(base 10) read it; 0 when missing.
int XmlGetInt(const QString& tagged, const QString& tag);
unsigned long XmlGetULong(const QString& tagged, const QString& tag);
