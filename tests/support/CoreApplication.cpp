/*
 * Makes one QCoreApplication for the test process if none exists, with static argc and argv that
 * outlive it.
 */
#include "support/CoreApplication.h"

#include <QCoreApplication>

#include <memory>

void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tavrolin-tests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);
}
