#pragma once

#include "base/Result.h"
#include "engine/JournalIdentity.h"
#include "engine/PendingEmlCopy.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class ConfigDatabase;
class CTAVROLIN_ACCOUNTS;
class CTAVROLIN_CONNECTS;
class MailMessage;
class SqlValue;

// The answer of the duplicate test. A journal that cannot be read is neither "imported" nor "not
// imported": the run must pass the message over (no import, no delete) so that nothing is duplicated
// or lost.
enum class ImportCheck { NotImported, Imported, JournalUnavailable };

// The step on the server that an imported message still waits for, kept in the journal row's INT0, so
// that a run that was cut off before it deleted or moved the message leaves it to the next run.
enum class PendingStep { None = 0, Delete = 1, Move = 2 };

// What the journal says of a message a run meets: whether it is imported and, when its row matches the
// server's id as well as the Message-ID, the row and the step still pending for it. For a message not
// imported: the row of an earlier try (RECORDS 0, both ids) and its FILE, which a retry takes again.
struct JournalMatch
{
    ImportCheck check = ImportCheck::JournalUnavailable;
    int rowId = 0;
    PendingStep pending = PendingStep::None;
    QString file;
    QString commitMark;  // of the earlier try's last commit, if the target gave one
};

// The .eml copy a journal row names. A FILE that leads outside the .eml folder (also through symbolic
// links) is told apart from a row without a copy, so that the window can say so instead of opening it.
struct EmlFile
{
    enum class State { Copy, NoCopy, Outside };

    State state = State::NoCopy;
    QString relative;  // FILE relative to the .eml folder, cleaned; only for a copy
    QString path;      // the copy's full path, links resolved where it exists; only for a copy

    bool exists() const { return state == State::Copy; }
};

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
    JournalMatch earlier;  // what lookUp found: a retry takes its row
};

// A message saved for import: its journal row and the path of its .eml copy relative to the .eml
// folder (the empty text without a copy). Until writeSaved() the row may still be to write (entry) and
// the copy to place under its name.
struct SavedMessage
{
    int rowId = 0;  // 0 until a new row is written
    QString emlPath;
    std::optional<JournalEntry> entry;  // the row to add (rowId 0) or whose FILE to set
    std::unique_ptr<PendingEmlCopy> copy;
};

// The message journal (TAVROLIN_EML) and the .eml archive of one configuration database.
class Journal
{
public:
    Journal(ConfigDatabase& database, AppSettings& settings);

    // Whether a row of the connection with RECORDS above 0 has the message's identity; a pending step
    // only of a row whose MUID and MSGID are both the message's.
    JournalMatch lookUp(int connectionId, const JournalIdentity& identity);
    // lookUp of every identity, in their order, with at most two statements for up to 16 identities.
    // A journal that cannot be read gives JournalUnavailable for all of them.
    std::vector<JournalMatch> lookUpAll(int connectionId, const std::vector<JournalIdentity>& identities);

    // Writes the .eml copy (when keepCopy) under a temporary name and reserves its name, free on the disk and
    // among inFlight (the copies of the group not yet placed); the row is written by writeSaved(). A
    // message tried before and not imported (entry.earlier) takes that row again, and its copy when the
    // copy holds the same bytes, so retries add neither rows nor files. Failure means the message must
    // not be imported: the copy could not be written (logged).
    Result<SavedMessage> saveMessage(const QByteArray& rawMessage, const JournalEntry& entry, bool keepCopy,
                                     const QStringList& inFlight = {});
    // Writes the rows of saved messages in one transaction, then flushes their copies to the disk and gives
    // them their names, then flushes the folders. Failure (logged): the copies are not placed; rows already
    // written stay, and a retry takes them again.
    Status writeSaved(const std::vector<SavedMessage*>& saved);

    // Adds one to RECORDS of rows saveMessage made and records the step still to do on the server, in
    // one statement for up to 64 rows. Failure when the journal cannot be changed or holds no such row.
    Status countImports(const std::vector<int>& rowIds, PendingStep pending = PendingStep::None);
    // Records the mark of the target's commit about to take the rows (TEXT1), committed at once.
    Status markCommit(const std::vector<int>& rowIds, const QString& mark);
    // Records the step still to do for imported messages (None once it is done).
    Status setPending(const std::vector<int>& rowIds, PendingStep pending);

    // FILE of a journal row, checked to stay inside the .eml folder; empty when there is none.
    EmlFile emlFile(int rowId);

private:
    Status writeRows(const std::vector<SavedMessage*>& saved);
    Result<int> addRow(const JournalEntry& entry, const QString& emlPath);
    Result<SavedMessage> copyFailed(const QString& path, const Status& failure);
    // sql sets one value (its first marker) on the rows named by the rest.
    Status updateInGroups(const QString& sql, const std::vector<int>& rowIds, const SqlValue& value);
    Status setFile(int rowId, const QString& emlPath);
    Status runUpdate(const QString& sql, const std::vector<SqlValue>& values);

    ConfigDatabase& m_db;
    AppSettings& m_settings;
};

// The entry points of the mailbox runs, the message log and the command dispatcher, on the
// process-wide configuration database, whose kept statements serve every message of a run. muid and
// msgid are the KeepIdChars forms.

// Saves the .eml copy (when the connection keeps copies) and prepares the journal row with initialRecords,
// both written by WriteSavedMessages(). Failure: pass the message over (neither import nor delete it).
Result<SavedMessage> SaveMessageAndLog(AppSettings& settings, const MailMessage& message,
                                       const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                                       const QString& from, const QString& subject, const QString& to,
                                       int initialRecords, const QString& muid, const QString& msgid,
                                       const JournalMatch& earlier = {}, const QStringList& inFlight = {});
// Journal::writeSaved() of a group of saved messages.
Status WriteSavedMessages(AppSettings& settings, const std::vector<SavedMessage*>& saved);

ImportCheck IsMessageImported(int connectionId, AppSettings& settings, const QString& muid,
                              const QString& msgid);
JournalMatch LookUpMessage(int connectionId, AppSettings& settings, const QString& muid, const QString& msgid);
// LookUpMessage of a window of messages; the identities are JournalIdentity::of the runs' ids.
std::vector<JournalMatch> LookUpMessages(int connectionId, AppSettings& settings,
                                         const std::vector<JournalIdentity>& identities);

// Counts the imports in the journal rows WriteSavedMessages wrote, with the step left to do on the server,
// in one statement for a group of messages.
Status CountImports(AppSettings& settings, const std::vector<int>& rowIds, PendingStep pending = PendingStep::None);
// Flushes the journal to the disk.
Status SyncJournal();
Status SetPendingStep(AppSettings& settings, const std::vector<int>& rowIds, PendingStep pending);

// FILE of the journal row; no copy when the row has none or cannot be read.
EmlFile GetEmlFile(AppSettings& settings, int rowId);
