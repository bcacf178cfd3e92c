#pragma once

// How an account reaches its server (SERVERTYPE of an account).
enum class ServerType { ImapPlain = 0, ImapSsl = 1, ImapStartTls = 2, Pop3Plain = 3, Pop3Ssl = 4 };

inline bool isImap(ServerType type)
{
    return type == ServerType::ImapPlain || type == ServerType::ImapSsl || type == ServerType::ImapStartTls;
}

inline bool isPop3(ServerType type)
{
    return type == ServerType::Pop3Plain || type == ServerType::Pop3Ssl;
}
