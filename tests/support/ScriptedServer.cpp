/*
 * Joins a caller's answer function to a FakeMailServer connection: serve sends the greeting, then
 * for each line records it, asks for the reply, and either sends it, sends it and closes, or
 * closes. The recorded lists sit behind m_mutex because serve runs on the server's thread while
 * the test reads them.
 */
#include "support/ScriptedServer.h"

ScriptedServer::ScriptedServer(QByteArray greeting, Answer answer)
    : m_greeting(std::move(greeting)), m_answer(std::move(answer)),
      m_server([this](FakeMailServer::Connection& connection) { serve(connection); })
{
}

QByteArrayList ScriptedServer::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

QByteArrayList ScriptedServer::commandsSentAhead() const
{
    std::lock_guard lock(m_mutex);
    return m_ahead;
}

void ScriptedServer::serve(FakeMailServer::Connection& connection)
{
    connection.send(m_greeting);
    bool ahead = false;
    while (auto line = connection.readLine()) {
        record(*line, ahead);
        const QByteArray reply = m_answer(*line);
        // Checked after the answer is computed but before it is sent, so a line already waiting
        // was sent without waiting for this reply; the flag marks the next line recorded.
        ahead = connection.lineWaiting();
        if (reply.isEmpty())
            return;
        if (reply.endsWith(kDrop)) {
            connection.send(reply.chopped(qstrlen(kDrop)));
            return;
        }
        connection.send(reply);
    }
}

void ScriptedServer::record(const QByteArray& line, bool ahead)
{
    std::lock_guard lock(m_mutex);
    m_commands << line;
    if (ahead)
        m_ahead << line;
}
