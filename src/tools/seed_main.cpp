// tavrolin-seed: writes a demo account or connection into the configuration database of the data folder.
//   tavrolin-seed account key=value...     prints the new account id
//   tavrolin-seed connection key=value...  prints the new connection id
//   tavrolin-seed message-log [connection=N]  builds the message-log page of every journal row (of one
//                                           connection) and prints its rows and the time taken (scripts/bench)
// The password is read from the environment variable that password-env= names, never from the command line.

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "engine/EmlLog.h"
#include "mail/GMimeInit.h"
#include "pages/MessageLogPage.h"
#include "store/ConfigDatabase.h"
#include "store/CredentialCipher.h"
#include "tools/ConfigSeed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <cstdio>

namespace {

// Writes the text to stderr with the tool's prefix and returns 1, so a caller can return fail(...)
// directly as main's exit code.
int fail(const QString& text)
{
    std::fprintf(stderr, "tavrolin-seed: %s\n", text.toUtf8().constData());
    return 1;
}

// Splits a field= value on '|' into column, start marker, end marker and an optional mode. Missing
// parts come back empty from QStringList::value. For example "Subject|a|b" leaves mode at its
// default, and "Subject|a|b|2" sets mode 2. A non-numeric mode becomes 0 through toInt.
ConfigSeed::Field parseField(const QString& spec)
{
    const QStringList parts = spec.split('|');
    ConfigSeed::Field field;
    field.column = parts.value(0);
    field.startMarker = parts.value(1);
    field.endMarker = parts.value(2);
    if (parts.size() > 3)
        field.mode = parts[3].toInt();
    return field;
}

// The page as the window builds it, from the process-wide configuration database.
int timeMessageLog(const QString& connectString, int connectionId)
{
    // ReadEmlLog reads the process-wide database, so it is pointed at the same connect string that
    // main opened.
    configDatabase().setConnectString(connectString);
    // The range from 1970 to the last second of 9999 takes in every journal row. The connection id
    // is passed through unchanged, including main's default of -1.
    const MessageLogFilter everything{connectionId, QDateTime(QDate(1970, 1, 1), QTime(0, 0)),
                                      QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))};
    // The time covers both the read and the page build, so the printed milliseconds are their sum.
    QElapsedTimer clock;
    clock.start();
    const auto rows = ReadEmlLog(everything.connectionId, everything.start, everything.end);
    if (!rows)
        return fail(rows.error());
    // Uses an empty connection name and false for the date-format flag that the window takes from
    // m_bUsDateFormat.
    const QString page = BuildMessageLogPage(everything, QString(), rows.value(), false);
    std::printf("%zu rows, %lld ms, %lld characters\n", rows.value().size(), clock.elapsed(), qint64(page.size()));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before QCoreApplication::arguments is read.
    QCoreApplication application(argc, argv);
    InitMailLibrary();
    // mid(1) drops the program name, so the first remaining argument is the kind.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return fail(QStringLiteral("usage: tavrolin-seed account|connection key=value..."));
    const QString what = arguments.takeFirst();
    QHash<QString, QString> values;
    std::vector<ConfigSeed::Field> fields;
    // Each argument is cut at its first '=', so a value may itself contain '=': "odbc=DSN=x" gives
    // key odbc and value "DSN=x". Every field= appends a field in order. A repeated other key
    // keeps its last value.
    for (const QString& argument : arguments) {
        const qsizetype eq = argument.indexOf('=');
        if (eq < 0)
            return fail(QStringLiteral("not key=value: ") + argument);
        const QString key = argument.left(eq);
        if (key == QLatin1String("field"))
            fields.push_back(parseField(argument.mid(eq + 1)));
        else
            values[key] = argument.mid(eq + 1);
    }

    // The key piece and the data folder as the program reads them, so that what is written here decrypts there.
    const QString iniPath = AppPaths::settingsFolder() + QStringLiteral("config.ini");
    // A failed key piece is only reported. The seed still goes on.
    if (const Status piece = CredentialCipher::loadProcessPieceFromIni(iniPath); !piece)
        std::fprintf(stderr, "tavrolin-seed: %s\n", piece.error().toUtf8().constData());
    // The DATA path of the CONFIG section. When it is empty the default folder is used, and a
    // data= argument overrides both.
    const QString configured = IniFile(iniPath).readPath(QStringLiteral("CONFIG"), QStringLiteral("DATA"), QString()).trimmed();
    ConfigDatabase database;
    const QString dataFolder = values.value(QStringLiteral("data"),
                                            configured.isEmpty() ? AppPaths::defaultDataFolder()
                                                                 : AppPaths::withSeparator(configured));
    // The folder is made first so that opening the database finds it in place.
    AppPaths::makeFolder(dataFolder);
    if (const Status opened = ConfigSeed::OpenDatabase(database, dataFolder); !opened)
        return fail(opened.error());

    // message-log returns here and uses none of the account or connection keys. connection=
    // defaults to -1.
    if (what == QLatin1String("message-log"))
        return timeMessageLog(database.connectString(), values.value(QStringLiteral("connection"), "-1").toInt());
    // The id starts as a failure, so an unknown kind leaves through the same fail path below.
    Result<int> id = Result<int>::failure(QStringLiteral("unknown kind: ") + what);
    if (what == QLatin1String("account")) {
        ConfigSeed::Account account;
        account.email = values.value(QStringLiteral("email"));
        account.serverType = values.value(QStringLiteral("type"), QStringLiteral("0")).toInt();
        account.host = values.value(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        account.port = values.value(QStringLiteral("port"), QStringLiteral("143")).toInt();
        account.user = values.value(QStringLiteral("user"));
        // qEnvironmentVariable gives an empty password when the named variable is unset.
        account.password = qEnvironmentVariable(values.value(QStringLiteral("password-env")).toUtf8().constData());
        account.maxMessages = values.value(QStringLiteral("maxmsg"), QStringLiteral("100")).toInt();
        id = ConfigSeed::AddAccount(database, account);
    } else if (what == QLatin1String("connection")) {
        ConfigSeed::Connection connection;
        connection.name = values.value(QStringLiteral("name"));
        connection.accountId = values.value(QStringLiteral("account"), QStringLiteral("-1")).toInt();
        connection.odbc = values.value(QStringLiteral("odbc"));
        connection.table = values.value(QStringLiteral("table"));
        connection.oldMessages = values.value(QStringLiteral("oldmsg"), QStringLiteral("0")).toInt();
        connection.oldFolder = values.value(QStringLiteral("oldfolder"));
        connection.sourceFolder = values.value(QStringLiteral("folder"));
        // Any value other than "0" enables the connection, so "no" or "false" still enable it.
        connection.enabled = values.value(QStringLiteral("enabled"), QStringLiteral("1")) != QLatin1String("0");
        connection.fields = fields;
        id = ConfigSeed::AddConnection(database, connection);
    }
    if (!id)
        return fail(id.error());
    // The id alone goes to stdout, so a script can capture it.
    std::printf("%d\n", id.value());
    return 0;
}
