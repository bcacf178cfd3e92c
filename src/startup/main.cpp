#include "app/CommandLine.h"
#include "startup/StopSignals.h"
#include "startup/TavrolinApp.h"

#include <QStringList>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int code = 0;
    {
        CTavrolinApp app(argc, argv);
        code = app.InitInstance(CommandLine::parse(arguments));
    }
    // A process stopped by a signal ends by it once its work is stopped cleanly.
    StopSignals::endByReceivedSignal();
    return code;
}
