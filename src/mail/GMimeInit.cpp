/*
 * Runs the MIME library's initialisation at most once per process.
 */
#include "mail/GMimeInit.h"

#include <gmime/gmime.h>

#include <mutex>

void InitMailLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}
