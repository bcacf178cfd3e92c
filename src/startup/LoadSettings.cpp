#include "startup/LoadSettings.h"

#include "app/AppPaths.h"
#include "app/AppSettings.h"
#include "app/ComputerName.h"
#include "app/IniFile.h"
#include "app/OnlineUpdate.h"
#include "app/TextSlots.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "app/FontChoice.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "store/CredentialCipher.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kConfig = QStringLiteral("CONFIG");
const QString kCriticalError = QStringLiteral("Critical Error");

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

Status loadLanguageFile(const SettingsValues& v)
{
    if (!isPlainFileName(v.m_strLangFile))
        return Status::failure(QStringLiteral("LANGFILE=") + v.m_strLangFile + QStringLiteral(": not a file name in ")
                               + v.m_strResFolder);
    const QString path = v.m_strResFolder + v.m_strLangFile;
    if (const Status read = languageTexts().LoadLanguageFile(path); !read)
        return read;
    // An older translation may lack the newest texts, but a file with none of ours is no language file.
    if (!languageTexts().fillsAny(usedTextSlots()))
        return Status::failure(path + QStringLiteral(": no text could be read"));
    return Status::success();
}

// TAVROLIN_UPDATE_URL, set by the tests and scripts so that no start of theirs leaves the machine,
// before [CONFIG] UPDATEURL.
QString updateBaseUrl(const IniFile& ini)
{
    const QString forced = qEnvironmentVariable("TAVROLIN_UPDATE_URL").trimmed();
    if (!forced.isEmpty())
        return forced;
    return ini.readString(kConfig, QStringLiteral("UPDATEURL"), kDefaultUpdateBaseUrl).trimmed();
}

// The data folder of the settings file (or the default) and the log folder in it, made if missing.
void setDataAndLogFolders(SettingsValues& v, const IniFile& ini, const QString& computer)
{
    const QString data = ini.readPath(kConfig, QStringLiteral("DATA"), QString()).trimmed();
    v.setDataFolder(data.isEmpty() ? v.m_strDefaultDataFolder : data, computer);
    AppPaths::makeFolder(v.m_strLogFolder);
}

}  // namespace

void LoadLogFolder(AppSettings& settings)
{
    SettingsValues v = settings.values();
    v.m_strDefaultDataFolder = AppPaths::defaultDataFolder();
    const IniFile ini(AppPaths::settingsFolder() + QStringLiteral("config.ini"));
    if (!ini.readable())
        return;
    setDataAndLogFolders(v, ini, GetComputerNameString());
    settings.change([&](SettingsValues& values) { values = v; });
}

std::optional<int> LoadSettings(AppSettings& settings, const std::optional<ScreenFonts>& screen)
{
    InitMailLibrary();  // before any worker thread exists

    SettingsValues v = settings.values();
    v.m_strProgramFolder = AppPaths::withSeparator(QCoreApplication::applicationDirPath());
    v.m_strResFolder = AppPaths::resourceFolder();

    v.m_strDefaultDataFolder = AppPaths::defaultDataFolder();
    AppPaths::makeFolder(v.m_strDefaultDataFolder);

    AppPaths::makeFolder(AppPaths::settingsFolder());
    v.m_strIniPath = AppPaths::settingsFolder() + QStringLiteral("config.ini");
    const IniFile ini(v.m_strIniPath);
    ini.ensureExists(kConfig);
    // Read as empty, it would give every key its default: a new, empty data folder among them.
    if (const Status readable = ini.readable(); !readable) {
        ShowFatalMessageBox(QStringLiteral("The settings file cannot be read:\n") + readable.error(), kCriticalError);
        return 1;
    }

    // The name keeps its case: it is a file name on a file system that tells cases apart.
    v.m_strLangFile = ini.readString(kConfig, QStringLiteral("LANGFILE"), QStringLiteral("english.lang")).trimmed();
    v.m_bGerman = v.m_strLangFile.contains(QLatin1String("deutsch.lang"), Qt::CaseInsensitive);
    v.m_bUsDateFormat = usesUsDateFormat(
        ini.readString(kConfig, QStringLiteral("DATEFORMAT"), QStringLiteral("DETECT")).trimmed(), v.m_bGerman);
    v.m_bTrayNotification = isOn(ini, "TRAYNOTIFICATION");
    v.m_bShowConHelp = isOn(ini, "SHOWCONHELP");

    if (const Status loaded = loadLanguageFile(v); !loaded) {
        settings.change([&](SettingsValues& values) { values = v; });
        // In English: the texts of the chosen language are what failed.
        ShowFatalMessageBox(
            QStringLiteral("Language file not found or damaged.\nPlease re-install the software.\n") + loaded.error(),
            kCriticalError);
        return 1;
    }

    v.m_bAutoUpdate = isOn(ini, "AUTOUPDATE");
    v.m_strUpdateUrl = updateBaseUrl(ini);
    v.m_nTimerMinutes = ini.readInt(kConfig, QStringLiteral("TIMER"), 0);

    const QString computer = GetComputerNameString();
    setDataAndLogFolders(v, ini, computer);
    AppPaths::makeFolder(v.m_strEmlFolder + computer);

    v.m_bAnonymizeEmail = ini.readInt(kConfig, QStringLiteral("ANONYMIZEEMAIL"), 0) == 1;
    v.m_bAnonymizeSubject = ini.readInt(kConfig, QStringLiteral("ANONYMIZESUBJECT"), 0) == 1;

    v.m_strTlsCaFile = ini.readString(kConfig, QStringLiteral("TLSCAFILE"), QString()).trimmed();
    v.m_bTlsVerify = ini.readInt(kConfig, QStringLiteral("TLSVERIFY"), 1) != 0;
    v.m_nMailDeadlineSeconds = qBound(1, ini.readInt(kConfig, QStringLiteral("MAILDEADLINE"), 60), 24 * 3600);
    v.m_nDbDeadlineSeconds = qBound(1, ini.readInt(kConfig, QStringLiteral("DBDEADLINE"), 60), 24 * 3600);
    const Status piece = CredentialCipher::loadProcessPieceFromIni(v.m_strIniPath);

    if (!v.m_bSilent && screen)
        v.m_fonts = ChooseUiFonts(ScaleForDpi(screen->dpi), screen->fontExists);
    settings.change([&](SettingsValues& values) { values = v; });
    if (!piece)
        settings.AddLogLine(piece.error());

    switch (BootstrapConfigDatabase(settings)) {
    case ConfigBootstrap::NoDriver:
        ShowFatalMessageBox(lang(66), lang(67));
        return -1;
    case ConfigBootstrap::NotOpened:
        ShowMessageBox(lang(69), lang(70), MessageIcon::Stop);
        // The window still opens to show the settings; an import has nothing to work with.
        if (v.m_bSilent)
            return 1;
        break;
    case ConfigBootstrap::Opened:
        break;
    }

    UpdateInfo update = v.m_updateInfo;
    CheckOnlineUpdate(update, kUpdateProductCode, v.m_strUpdateUrl);
    settings.change([&](SettingsValues& values) { values.m_updateInfo = update; });
    if (v.m_bAutoUpdate && !v.m_bSilent)
        ShowUpdateNotice(update);
    // [WINDOW] is written when the window closes: until then, every start is a first start.
    const QString top = ini.readString(QStringLiteral("WINDOW"), QStringLiteral("TOP"), QStringLiteral("UNK")).trimmed();
    if (top.isEmpty() || top == QLatin1String("UNK"))
        SendFirstRunPing(kUpdateProductCode, v.m_bGerman ? QStringLiteral("DE") : QStringLiteral("EN"), v.m_strUpdateUrl);
    return std::nullopt;
}
