/*
 * Account rows for the accounts page and the connection dialogs. Each function holds the database
 * lock for its whole run and opens the connection when it is closed. It then narrows a
 * CTAVROLIN_ACCOUNTS set by id or TYPE and reads or writes that set's fields. Saving encrypts USER
 * and PASS before storing them, and reading decrypts them.
 */
#include "store/AccountRecords.h"

#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConfigSchema.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

namespace {

constexpr int kNewAccountBatchSize = 100;

Status notOpen(ConfigDatabase& db)
{
    return Status::failure(db.lastOpenError());
}

// Any stored value outside the range from ImapPlain to Pop3Ssl takes the fallback, so the cast
// below only sees values between the enum's first and last members.
ServerType serverTypeOr(int stored, ServerType fallback)
{
    if (stored < static_cast<int>(ServerType::ImapPlain) || stored > static_cast<int>(ServerType::Pop3Ssl))
        return fallback;
    return static_cast<ServerType>(stored);
}

}  // namespace

int DefaultPort(ServerType type)
{
    switch (type) {
    case ServerType::ImapPlain:
    // Falls through, so ImapStartTls shares port 143 with ImapPlain.
    case ServerType::ImapStartTls:
        return 143;
    case ServerType::ImapSsl:
        return 993;
    case ServerType::Pop3Plain:
        return 110;
    case ServerType::Pop3Ssl:
        return 995;
    }
    // Reached only for a value that matches no case, such as an int cast to ServerType from
    // outside the enum.
    return 993;
}

Result<std::vector<AccountEntry>> ReadAccounts(AccountList which, ConfigDatabase& db)
{
    auto guard = db.lock();
    // Unlike the other functions, a database that cannot be opened gives an empty list rather than
    // a failure.
    if (!db.open())
        return std::vector<AccountEntry>();
    CTAVROLIN_ACCOUNTS rs(db);
    if (which == AccountList::MailAccounts)
        rs.m_filter = RecordFilter(QStringLiteral("TYPE"), FilterOp::Equal, SqlValue(0));
    rs.m_sort = RecordSort(QStringLiteral("EMAIL"));
    if (const Status opened = rs.Open(); !opened)
        return opened;
    std::vector<AccountEntry> accounts;
    while (!rs.IsEOF()) {
        accounts.push_back({rs.m_ID, rs.m_EMAIL, rs.m_SERVERTYPE, rs.m_SERVER});
        if (const Status moved = rs.MoveNext(); !moved)
            return moved;
    }
    return accounts;
}

Result<int> InsertAccount(const NewAccount& account, ConfigDatabase& db)
{
    if (IsReservedRowName(account.address))
        return Result<int>::failure(QStringLiteral("reserved address"));
    auto guard = db.lock();
    if (!db.open())
        return notOpen(db);
    CTAVROLIN_ACCOUNTS rs(db);
    // AddNew needs an open set; the id filter keeps that opening query to rows with id -1 instead
    // of the whole table.
    rs.m_filter = RecordFilter::byId(-1);
    if (const Status opened = rs.Open(); !opened)
        return opened;
    if (const Status added = rs.AddNew(); !added)
        return added;
    rs.m_TYPE = 0;
    rs.m_MODE = 0;
    rs.m_MAXMSG = kNewAccountBatchSize;
    rs.m_EMAIL = account.address;
    rs.m_SERVERTYPE = static_cast<int>(account.serverType);
    rs.m_SERVER = account.server;
    rs.m_Port = account.port;
    // In AddNew mode Update inserts the row and writes the generated id into m_ID, which is what
    // is returned.
    if (const Status updated = rs.Update(); !updated)
        return updated;
    return rs.m_ID;
}

Result<std::optional<AccountSettings>> ReadAccountSettings(int id, ConfigDatabase& db)
{
    auto guard = db.lock();
    if (!db.open())
        return notOpen(db);
    CTAVROLIN_ACCOUNTS rs(db);
    rs.m_filter = RecordFilter::byId(id);
    if (const Status opened = rs.Open(); !opened)
        return opened;
    // No row is a success with an empty optional, not a failure.
    if (rs.IsEOF())
        return std::optional<AccountSettings>();
    AccountSettings account;
    account.serverType = serverTypeOr(rs.m_SERVERTYPE, ServerType::ImapSsl);
    account.server = rs.m_SERVER;
    account.port = rs.m_Port;
    // The reverse of SaveAccountSettings: stored bytes back to text, then decrypted.
    account.user = DecryptText(LoadTextFromBinary(rs.m_USER));
    account.password = DecryptText(LoadTextFromBinary(rs.m_PASS));
    account.email = rs.m_EMAIL;
    account.onlyToThisAddress = rs.m_MODE != 0;
    return std::optional<AccountSettings>(account);
}

Status SaveAccountSettings(int id, const AccountSettings& account, ConfigDatabase& db)
{
    if (IsReservedRowName(account.email))
        return Status::failure(QStringLiteral("reserved address"));
    auto guard = db.lock();
    if (!db.open())
        return notOpen(db);
    CTAVROLIN_ACCOUNTS rs(db);
    rs.m_filter = RecordFilter::byId(id);
    if (const Status opened = rs.Open(); !opened)
        return opened;
    // A row removed since the dialog opened is skipped without writing.
    if (rs.IsEOF())
        return Status::success();
    // Edit snapshots the loaded row, so Update sends only the changed columns; MAXMSG and the
    // reserve columns, untouched here, are not written.
    if (const Status editing = rs.Edit(); !editing)
        return editing;
    rs.m_SERVERTYPE = static_cast<int>(account.serverType);
    rs.m_TYPE = 0;
    rs.m_SERVER = account.server;
    rs.m_Port = account.port;
    rs.m_USER = StoreTextInBinary(EncryptText(account.user));
    rs.m_PASS = StoreTextInBinary(EncryptText(account.password));
    rs.m_EMAIL = account.email;
    rs.m_MODE = account.onlyToThisAddress ? 1 : 0;
    const Status updated = rs.Update();
    if (!updated)
        rs.CancelUpdate();
    return updated;
}

bool DeleteAccount(int id, ConfigDatabase& db)
{
    auto guard = db.lock();
    if (!db.open())
        return false;
    CTAVROLIN_ACCOUNTS rs(db);
    rs.m_filter = RecordFilter::byId(id);
    if (!rs.Open())
        return false;
    // No row with the id counts as deleted; otherwise the result is whether the DELETE ran.
    return rs.IsEOF() || rs.Delete().ok();
}

QString GetAccountEmail(int id, int* serverType, ConfigDatabase& db)
{
    auto guard = db.lock();
    if (!db.open())
        return {};
    CTAVROLIN_ACCOUNTS rs(db);
    rs.m_filter = RecordFilter::byId(id);
    if (!rs.Open() || rs.IsEOF())
        return {};
    if (serverType)
        *serverType = rs.m_SERVERTYPE;
    return rs.m_EMAIL;
}
