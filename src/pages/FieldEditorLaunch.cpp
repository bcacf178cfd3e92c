#include "pages/FieldEditorLaunch.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "pages/PageContext.h"
#include "store/ConfigDatabase.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/StoredText.h"

bool OpenFieldEditorFor(const AppSettings& settings, PageContext& context, int connectionId, int focusField)
{
    CTAVROLIN_CONNECTS connection(configDatabase());
    if (!connection.ReadById(connectionId))
        return false;
    CTAVROLIN_ACCOUNTS account(configDatabase());
    if (connection.m_ACCOUNTID < 0 || !account.ReadById(connection.m_ACCOUNTID)) {
        context.ShowMessage(lang(1380), lang(305), MessageIcon::Warning);
        return false;
    }
    FieldEditorInput input{connectionId, FieldMap(FieldLocale::of(settings.values().m_bGerman)),
                           LoadTextFromBinary(connection.m_SAMPLEMESSAGE), {}};
    input.map.Load(LoadTextFromBinary(connection.m_FIELDS));
    input.map.m_nConnectionMode = connection.m_MODE;
    if (focusField >= 0 && focusField < input.map.fieldCount())
        input.focusColumn = input.map.m_fields.at(focusField).column.name;
    return context.OpenFieldEditor(input);
}
