/*
 * Bool and id versions of adding and editing accounts. Every failure, a failed read or write
 * included, becomes false or -1 without its text.
 */
#include "pages/AccountRecords.h"

#include "pages/PageContext.h"
#include "store/AccountRecords.h"

int AddAccount(PageContext& context)
{
    const std::optional<NewAccount> detected = context.DetectIncomingMailServer();
    if (!detected)
        return -1;
    return InsertAccount(*detected).valueOr(-1);
}

bool EditAccountRecord(int id, PageContext& context)
{
    const Result<std::optional<AccountSettings>> read = ReadAccountSettings(id);
    if (!read)
        return false;
    // No row with this id counts as success.
    if (!read.value())
        return true;
    AccountSettings account = *read.value();
    if (!context.EditAccount(account))
        return false;
    return SaveAccountSettings(id, account).ok();
}
