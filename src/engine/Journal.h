#pragma once

#include "base/Result.h"
#include "engine/JournalIdentity.h"

#include <QByteArray>
#include <QString>

class AppSettings;
class ConfigDatabase;
class CTAVROLIN_ACCOUNTS;
class CTAVROLIN_CONNECTS;
class MailMessage;

// The answer of the duplicate test. A journal that cannot be read is neither "imported" nor "not
// imported": the run must pass the message over (no import, no delete) so that nothing is duplicated
// or lost.
enum class ImportCheck { NotImported, Imported, JournalUnavailable };

// What a save writes into a new journal row besides the .eml path.
struct JournalEntry
{
    int connectionId = 0;
    int accountId = 0;
    int initialRecords = 0;
    QString from;     // unmasked; masked here as the settings say
    QString to;
    QString subject;  // unmasked; masked here as the settings say
    JournalIdentity identity;
};

// The message journal (TAVROLIN_EML) and the .eml archive of one configuration database.
class Journal
{
public:
    Journal(ConfigDatabase& database, AppSettings& settings);

    // Whether a row of the connection with RECORDS above 0 has the message's identity.
    ImportCheck isImported(int connectionId, const JournalIdentity& identity);

    // Writes the .eml copy (when keepCopy) and the journal row. emlPath gets the copy's path relative
    // to the .eml folder, or the empty text without a copy. Failure means the message must not be
    // imported: the copy could not be written (logged), or the row could not be made, in which case
    // the copy is removed again so the archive holds no file the journal does not know.
    Status saveMessage(const QByteArray& rawMessage, const JournalEntry& entry, bool keepCopy, QString& emlPath);

    // Adds one to RECORDS of the newest row of the message. Failure when the journal cannot be
    // changed or holds no such row: the import is then not recorded.
    Status countImport(int connectionId, const JournalIdentity& identity);

    // FILE of a journal row, checked to stay inside the .eml folder; empty when there is none.
    QString emlFile(int rowId);

private:
    Status addRow(const JournalEntry& entry, const QString& emlPath);

    ConfigDatabase& m_db;
    AppSettings& m_settings;
};

// The entry points of the mailbox runs, the message log and the command dispatcher, on the
// process-wide configuration database. muid and msgid are the KeepIdChars forms.

// Saves the .eml copy (unless the connection's INT0 is 1) and adds the journal row with initialRecords.
// Failure: pass the message over (neither import nor delete it).
Status SaveMessageAndLog(AppSettings& settings, const MailMessage& message,
                         const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                         const QString& from, const QString& subject, const QString& to, int initialRecords,
                         const QString& muid, const QString& msgid, QString& emlPath);

ImportCheck IsMessageImported(int connectionId, AppSettings& settings, const QString& muid,
                              const QString& msgid);

Status AddMessageRecord(int connectionId, AppSettings& settings, const QString& muid, const QString& msgid);

// FILE of the journal row relative to the .eml folder (m_strEmlFolder + it is the copy); the empty text
// when the row has none, cannot be read, or names a path outside the .eml folder.
QString GetEmlFile(AppSettings& settings, int rowId);
