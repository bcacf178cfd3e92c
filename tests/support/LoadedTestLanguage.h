#pragma once

#include "base/LanguageTexts.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"

// The test language file ("#N" in slot N) loaded for as long as this lives; the texts are cleared after.
class LoadedTestLanguage
{
public:
    LoadedTestLanguage() { m_loaded = writeTestLanguageFile(m_path) && languageTexts().LoadLanguageFile(m_path); }
    ~LoadedTestLanguage() { languageTexts().clear(); }
    LoadedTestLanguage(const LoadedTestLanguage&) = delete;
    LoadedTestLanguage& operator=(const LoadedTestLanguage&) = delete;

    bool loaded() const { return m_loaded; }

private:
    TempHome m_home;
    QString m_path = m_home.path() + "/test.lang";
    bool m_loaded = false;
};
