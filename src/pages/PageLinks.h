#pragma once

#include <QString>

// The links and buttons the page builders write: "<a href=...>" to a command, with the record id after
// "?" when one is given, and the same with class "but".
QString CommandLinkTo(const QString& command, int id, const QString& content);
QString CommandButton(const QString& command, const QString& caption);
QString CommandButton(const QString& command, int id, const QString& caption);

// The row that stands for an empty list: text 91 across five columns.
QString EmptyListRow();
