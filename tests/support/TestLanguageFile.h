#pragma once

#include <QString>

// The shipped resource folder of the source tree (language files, templates, pictures).
QString shippedResDir();

// The text of a slot in a test language file: "#N" followed by the placeholders of the shipped
// English text, each after a blank, in their order ("#1438 %d"; "#358 NUM"). Tests compare log
// lines and captions against it without depending on wording.
QString testLanguageText(int slot);

// Writes a UTF-8 language file that gives every used slot its testLanguageText.
// False when the file cannot be written.
bool writeTestLanguageFile(const QString& path);
