#pragma once

#include "engine/FieldLocale.h"
#include "store/AccountRecords.h"
#include "store/ConnectionDetails.h"

#include <QString>

#include <optional>

// The editor page of one connection: its name as the title, the five page buttons, a row for every
// setting with its change button, and the field map's columns. account is the connection's account as
// read (none when no row has its id); its server type decides the IMAP folder and old-message rows.
// Every value from the row is escaped and the target string's passwords are masked.
QString BuildConnectionEditorPage(const ConnectionDetails& connection, const std::optional<AccountEntry>& account,
                                  const FieldLocale& locale);
