#include "app/CommandLine.h"
#include "startup/TavrolinApp.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    CTavrolinApp app;
    return app.InitInstance(CommandLine::parse(arguments));
}
