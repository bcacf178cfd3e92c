#include "app/AppPaths.h"
#include "app/AppSettings.h"
#include "app/ComputerName.h"
#include "app/IniFile.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "app/UiHooks.h"
#include "app/FontChoice.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "store/CredentialCipher.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kConfig = QStringLiteral("CONFIG");

bool isOn(const IniFile& ini, const char* key)
{
    return ini.readInt(kConfig, QLatin1String(key), 1) == 1;
}

bool usesUsDateFormat(const QString& value, bool german)
{
    if (value.isEmpty() || value == QLatin1String("DETECT"))
        return !german;
    return value != QLatin1String("DE");
}

// LANGFILE names a file in the resource folder and nothing else.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && name != QLatin1String(".") && name != QLatin1String("..");
}

}  // namespace

std::optional<int> AppSettings::LoadSettings()
{
    InitMailLibrary();  // before any worker thread exists

    m_strProgramFolder = AppPaths::withSeparator(QCoreApplication::applicationDirPath());
    m_strResFolder = AppPaths::resourceFolder();

    m_strDefaultDataFolder = AppPaths::defaultDataFolder();
    AppPaths::makeFolder(m_strDefaultDataFolder);

    AppPaths::makeFolder(AppPaths::settingsFolder());
    m_strIniPath = AppPaths::settingsFolder() + QStringLiteral("config.ini");
    const IniFile ini(m_strIniPath);
    ini.ensureExists(kConfig);

    m_strLangFile = ini.readString(kConfig, QStringLiteral("LANGFILE"), QStringLiteral("english.lang")).trimmed().toLower();
    m_bGerman = m_strLangFile.contains(QLatin1String("deutsch.lang"));
    m_bUsDateFormat = usesUsDateFormat(ini.readString(kConfig, QStringLiteral("DATEFORMAT"), QStringLiteral("DETECT")).trimmed(),
                                       m_bGerman);
    m_bTrayNotification = isOn(ini, "TRAYNOTIFICATION");
    m_bShowConHelp = isOn(ini, "SHOWCONHELP");

    if (!isPlainFileName(m_strLangFile) || !languageTexts().LoadLanguageFile(m_strResFolder + m_strLangFile)) {
        ShowMessageBox(QStringLiteral("Language file not found or damaged.\nPlease re-install the software."),
                       QStringLiteral("Critical Error"), MessageIcon::Stop);
        return 0;
    }

    m_bAutoUpdate = isOn(ini, "AUTOUPDATE");
    m_nTimerMinutes = ini.readInt(kConfig, QStringLiteral("TIMER"), 0);

    const QString data = ini.readString(kConfig, QStringLiteral("DATA"), QString()).trimmed();
    m_strDataFolder = data.isEmpty() ? m_strDefaultDataFolder : AppPaths::withSeparator(data);

    const QString computer = GetComputerNameString();
    m_strLogFolder = m_strDataFolder + QStringLiteral("logs/") + computer + '/';
    AppPaths::makeFolder(m_strLogFolder);
    m_strEmlFolder = m_strDataFolder + QStringLiteral("eml/");
    AppPaths::makeFolder(m_strEmlFolder + computer);

    m_bAnonymizeEmail = ini.readInt(kConfig, QStringLiteral("ANONYMIZEEMAIL"), 0) == 1;
    m_bAnonymizeSubject = ini.readInt(kConfig, QStringLiteral("ANONYMIZESUBJECT"), 0) == 1;

    m_strTlsCaFile = ini.readString(kConfig, QStringLiteral("TLSCAFILE"), QString()).trimmed();
    m_bTlsVerify = ini.readInt(kConfig, QStringLiteral("TLSVERIFY"), 1) != 0;
    CredentialCipher::loadProcessPieceFromIni(m_strIniPath);

    if (const auto fatal = BootstrapConfigDatabase(*this))
        return fatal;

    if (m_bSilent || !m_pUi)
        return std::nullopt;
    m_fonts = ChooseUiFonts(ScaleForDpi(m_pUi->screenDpi()),
                            [this](const QString& face) { return m_pUi->fontExists(face); });
    return std::nullopt;
}
