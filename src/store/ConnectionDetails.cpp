/*
 * Reads one connection row into a ConnectionDetails by letting ReadConnectionRow hand the
 * recordset to a callback that copies and converts its fields.
 */
#include "store/ConnectionDetails.h"

#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConnectionRow.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

Result<std::optional<ConnectionDetails>> ReadConnectionDetails(int id, ConfigDatabase& db)
{
    std::optional<ConnectionDetails> details;
    // details is set only inside the callback, so it stays empty when no row is handed over.
    const Status read = ReadConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        details = ConnectionDetails{rs.m_ID,
                                    rs.m_NAME,
                                    rs.m_ENABLED,
                                    rs.m_ACCOUNTID,
                                    LoadTextFromBinary(rs.m_FILTER),
                                    DecryptText(LoadTextFromBinary(rs.m_ODBC)),
                                    rs.m_TABLE,
                                    LoadTextFromBinary(rs.m_FIELDS),
                                    rs.m_OLDMSG,
                                    rs.m_OLDFOLDER,
                                    rs.m_TEXT[0],
                                    rs.m_INT[0]};
    });
    // A read failure passes through as the result's status.
    if (!read)
        return read;
    return details;
}
