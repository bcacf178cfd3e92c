#pragma once

#include "engine/EmlLog.h"
#include "pages/MessageLogFilter.h"

#include <QString>

#include <vector>

// The message-log page: the count and the connection shown, the reset button, the period, the period
// buttons and the journal rows. connectionName is the filter's connection's (unused for all); every
// value from the journal and the name are escaped.
QString BuildMessageLogPage(const MessageLogFilter& filter, const QString& connectionName,
                            const std::vector<EmlLogRow>& rows, bool usDateFormat);

// The rows alone, newest first as given: class "reset" for a reset row, else "error" for one that
// imported nothing; the row that stands for an empty period when there are none.
QString BuildEmlLogRows(const std::vector<EmlLogRow>& rows, bool usDateFormat);

// The title's count: the number, or "1000+" when the rows reached the page's limit.
QString EmlLogCount(int rows);

// A time as the page shows it, in the DATEFORMAT form.
QString EmlLogTime(const QDateTime& time, bool usDateFormat);
