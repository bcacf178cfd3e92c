/*
 * Tests the channel through which one instance asks a running instance to show its window. The
 * socket is named inside the runtime folder of a temporary home. A second listen fails while the
 * first instance still listens, and a socket file left by a crashed instance is taken over. In
 * both cases a "show" sent from another thread must raise showRequested within the deadline while
 * this thread pumps events.
 */
#include "app/ShowWindowChannel.h"
#include "support/CoreApplication.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Sends "show" from another thread (the sender blocks) while this one serves the channels; true when
// one of them took it.
bool showArrives(std::atomic<int>& shown)
{
    const int before = shown.load();
    // The sender runs in its own thread because sendShow blocks for up to 2000 ms while this
    // thread has to process events for the channel to accept.
    std::thread sender([] { ShowWindowChannel::sendShow(2000); });
    // 3000 ms outlives the sender's 2000 ms, so a late delivery is still counted before join.
    const QDeadlineTimer deadline(3000);
    while (shown.load() == before && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    return shown.load() > before;
}

// A socket file that nobody listens on, as a killed instance leaves it.
bool makeStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof address.sun_path - 1));
    // The file is bound but never listened on, then closed, leaving a socket path that refuses
    // connections.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

TEST(ShowWindowChannel, LivesInTheRuntimeFolderAndIsNeverTakenFromALiveInstance)
{
    ensureCoreApplication();
    TempHome home;
    EXPECT_EQ(QFileInfo(ShowWindowChannel::serverName()).absolutePath(), home.runtimeDir());

    std::atomic<int> shown{0};
    ShowWindowChannel running;
    QObject::connect(&running, &ShowWindowChannel::showRequested, [&shown] { ++shown; });
    ASSERT_TRUE(running.listen());
    ShowWindowChannel second;
    // Refused because a live instance answers on the socket; taking the socket would cut that
    // instance off.
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(showArrives(shown));
}

TEST(ShowWindowChannel, ReplacesTheSocketOfACrashedInstance)
{
    ensureCoreApplication();
    TempHome home;
    ASSERT_TRUE(makeStaleSocket(ShowWindowChannel::serverName()));
    std::atomic<int> shown{0};
    ShowWindowChannel channel;
    QObject::connect(&channel, &ShowWindowChannel::showRequested, [&shown] { ++shown; });
    ASSERT_TRUE(channel.listen());
    EXPECT_TRUE(showArrives(shown));
}
