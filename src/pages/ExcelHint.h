#pragma once

#include <QString>

class AppSettings;
class PageContext;

// The two hints about Excel targets: the first after the target step, the second after the field editor.
enum class ExcelHintForm { First, Second };

// The hint page (template 197) of that form.
QString BuildExcelHintPage(ExcelHintForm form);

// Shows the hint when the connection string names an Excel driver ("*.xls") and its CONFIG key
// (SHOWEXCELWARN1 or SHOWEXCELWARN2) reads 1; a hint confirmed with "do not show again" writes the key "0".
void ShowExcelHintWhenWanted(const AppSettings& settings, PageContext& context, const QString& connectString,
                             ExcelHintForm form);
