#include "engine/TargetSettings.h"

#include "store/CTAVROLIN_CONNECTS.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

TargetSettings TargetSettings::of(const CTAVROLIN_CONNECTS& connection)
{
    TargetSettings target;
    target.connectString = DecryptText(LoadTextFromBinary(connection.m_ODBC));
    target.table = connection.m_TABLE;
    target.storedFields = LoadTextFromBinary(connection.m_FIELDS);
    target.fields.Load(target.storedFields);
    return target;
}
