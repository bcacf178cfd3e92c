#pragma once

#include "support/FakeMailServer.h"

#include <QByteArray>
#include <QByteArrayList>

#include <functional>
#include <mutex>

// A line-based server on loopback whose answers come from a function of each command line; every command
// line is recorded. A reply that ends with kDrop is sent without it and the connection is closed; an empty
// reply closes it at once.
class ScriptedServer
{
public:
    using Answer = std::function<QByteArray(const QByteArray& line)>;
    static constexpr const char* kDrop = "<DROP>";

    ScriptedServer(QByteArray greeting, Answer answer);

    quint16 port() const { return m_server.port(); }
    QByteArrayList commands() const;
    // The command lines that had arrived before the answer to the line before them was sent: a client
    // that waits for each answer sends none.
    QByteArrayList commandsSentAhead() const;

private:
    void serve(FakeMailServer::Connection& connection);
    void record(const QByteArray& line, bool ahead);

    const QByteArray m_greeting;
    const Answer m_answer;
    mutable std::mutex m_mutex;
    QByteArrayList m_commands;
    QByteArrayList m_ahead;
    FakeMailServer m_server;  // last: its thread uses the members above
};
