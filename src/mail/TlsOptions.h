#pragma once

#include <QString>

// How a mail session checks the server's certificate. By default the peer is verified against the
// system store; an extra CA file can be trusted on top of it, or verification can be turned off for
// one installation.
struct TlsOptions
{
    QString caFile;
    bool verifyPeer = true;
};
