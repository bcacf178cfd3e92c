#include "app/CommandLine.h"
#include "startup/TavrolinApp.h"

#include <QStringList>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CTavrolinApp app(argc, argv);
    return app.InitInstance(CommandLine::parse(arguments));
}
