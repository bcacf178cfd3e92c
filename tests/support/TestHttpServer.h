#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A small HTTP server on a loopback port, on a thread of its own so that it answers while the test's
// thread waits: every request gets the canned answer, or, when silent, is accepted and never answered.
class TestHttpServer
{
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool listening() const { return m_listener >= 0; }
    QString baseUrl() const;

    void setAnswer(const QByteArray& body, int status = 200);
    void setSilent(bool silent);
    // The paths asked for so far, in order.
    QStringList paths() const;

private:
    void serve();
    void answer(int client);

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QByteArray m_body;
    int m_status = 200;
    bool m_silent = false;
    QStringList m_paths;
    std::vector<int> m_heldOpen;
    std::thread m_thread;
};
