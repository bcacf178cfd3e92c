/*
 * Starts Xvfb with posix_spawnp and learns its display through -displayfd: start gives the server
 * the write end of a pipe, closes its own copy, and reads the number the server writes, so
 * m_display becomes, for example, :99. stop sends SIGTERM, waits up to five seconds, then sends
 * SIGKILL and reaps the process. start calls stop itself when no number arrives, so a failed start
 * leaves m_pid at -1 and m_display empty.
 */
#include "support/XvfbServer.h"

#include "base/UniqueFd.h"

#include <QByteArrayList>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kStartMs = 30000;

// CLOCK_MONOTONIC keeps the deadlines unaffected by changes to the wall clock.
qint64 nowMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Xvfb writes the display number it took, then a line feed, to the descriptor it is given.
QByteArray readDisplayNumber(int fd)
{
    QByteArray number;
    // One deadline covers the whole number, so a server that writes slowly has 30 seconds in all,
    // not per byte.
    const qint64 deadline = nowMs() + kStartMs;
    while (!number.endsWith('\n')) {
        pollfd readable {fd, POLLIN, 0};
        const qint64 left = deadline - nowMs();
        // A timeout, a poll error, end of file or a read error each give an empty result, which
        // start treats as failure.
        if (left <= 0 || ::poll(&readable, 1, int(left)) <= 0)
            return {};
        char byte = 0;
        if (::read(fd, &byte, 1) != 1)
            return {};
        number += byte;
    }
    // Trimming drops the line feed: "42\n" gives "42".
    return number.trimmed();
}

}  // namespace

Status XvfbServer::start()
{
    int ends[2];
    if (::pipe(ends) != 0)
        return Status::failure(QStringLiteral("no pipe for Xvfb: ") + QString::fromLocal8Bit(std::strerror(errno)));
    UniqueFd reader(ends[0]);
    UniqueFd writer(ends[1]);
    ::fcntl(reader.get(), F_SETFD, FD_CLOEXEC);  // the writer alone goes to the server
    // The writer's descriptor number goes to Xvfb as text, since the child inherits the descriptor
    // under the same number.
    const QByteArray fd = QByteArray::number(writer.get());
    // Clients reach it by its abstract socket alone: a socket file would leave /tmp/.X11-unix behind.
    QByteArrayList arguments = {"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                                "-nolisten", "unix", "-noreset"};
    // argv points into the QByteArrays of arguments, which have to stay alive until the spawn call
    // returns.
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its chatter about fonts and extensions stays out of the test's output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp searches PATH for Xvfb and returns an error number instead of setting errno.
    const int spawned = ::posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        m_pid = -1;
        return Status::failure(QStringLiteral("Xvfb cannot be started (is the package xvfb installed?): ")
                               + QString::fromLocal8Bit(std::strerror(spawned)));
    }
    // With the parent's writer closed, the pipe reaches end of file if Xvfb exits, so
    // readDisplayNumber fails at once instead of waiting out its deadline.
    writer.reset();
    const QByteArray number = readDisplayNumber(reader.get());
    if (number.isEmpty()) {
        stop();
        return Status::failure(QStringLiteral("Xvfb named no display within %1 s").arg(kStartMs / 1000));
    }
    m_display = ':' + number;
    return Status::success();
}

void XvfbServer::stop()
{
    // A server never started or already stopped has m_pid at -1, so stop can be called more than
    // once.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    const qint64 deadline = nowMs() + 5000;
    // waitpid with WNOHANG returns 0 while the child lives, so it is polled every 20 ms until the
    // child exits or five seconds pass.
    while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
        if (nowMs() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            break;
        }
        ::usleep(20000);
    }
    m_pid = -1;
    m_display.clear();
}
