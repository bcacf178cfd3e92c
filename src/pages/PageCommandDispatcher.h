#pragma once

#include "pages/CommandLink.h"

#include <QHash>

#include <functional>

class AppSettings;
struct SettingsValues;
class PageContext;

// The route from a page's link into the program: parses the address, carries out the command through the
// context and rebuilds the page where the command says so. Addresses that are no command are opened
// outside when they are http, https or mailto; everything else is refused.
class PageCommandDispatcher
{
public:
    PageCommandDispatcher(AppSettings& settings, PageContext& context);

    // Handles one clicked address and says what it was.
    CommandLink dispatch(const QUrl& url);

private:
    using Handler = std::function<void(const CommandLink&)>;
    void add(const QString& command, Handler handler);

    void addAccountCommands();
    void addConnectionCommands();
    void checkUpdate();
    void changeDataFolder();
    void switchLanguage();
    void switchDateFormat();
    void setAutostart(bool on);
    // Flips a switch of the settings and writes its new state ("1" or "0") to config.ini at once.
    void flip(bool SettingsValues::*flag, const char* key);
    void openTodaysLog();

    AppSettings& m_settings;
    PageContext& m_context;
    QHash<QString, Handler> m_handlers;
};
