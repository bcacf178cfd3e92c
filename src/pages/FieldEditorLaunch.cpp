/*
 * Reads a connection and its mailbox account from the configuration database and opens the field
 * editor on the connection's stored field map and sample page.
 */
#include "pages/FieldEditorLaunch.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "pages/PageContext.h"
#include "store/ConfigDatabase.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/StoredText.h"

bool OpenFieldEditorFor(const AppSettings& settings, PageContext& context, int connectionId, const QString& focusColumn)
{
    CTAVROLIN_CONNECTS connection(configDatabase());
    if (!connection.ReadById(connectionId))
        return false;
    CTAVROLIN_ACCOUNTS account(configDatabase());
    // A negative account id is treated like an account that cannot be read: warning 1380, and no
    // editor.
    if (connection.m_ACCOUNTID < 0 || !account.ReadById(connection.m_ACCOUNTID)) {
        context.ShowMessage(lang(1380), lang(305), MessageIcon::Warning);
        return false;
    }
    // The map's locale follows the German setting; the stored sample and fields are decoded from
    // their binary columns.
    FieldEditorInput input{connectionId, FieldMap(FieldLocale::of(settings.values().m_bGerman)),
                           LoadTextFromBinary(connection.m_SAMPLEMESSAGE), focusColumn};
    input.map.Load(LoadTextFromBinary(connection.m_FIELDS));
    input.map.m_nConnectionMode = connection.m_MODE;
    return context.OpenFieldEditor(input);
}
