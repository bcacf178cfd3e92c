#pragma once

#include <QDateTime>
#include <QString>

class AppSettings;
class PageContext;

// The name the new-connection wizard proposes: text 137 and the local time, in the US form or not.
QString ProposedConnectionName(const QDateTime& now, bool usDateFormat);

// The new-connection wizard: the name, by which the connection is created, then its steps in order.
// After each step confirmed the new connection's editor page is shown; the wizard ends at the first step
// that is not, and the connection made stays.
void RunConnectionWizard(const AppSettings& settings, PageContext& context);
