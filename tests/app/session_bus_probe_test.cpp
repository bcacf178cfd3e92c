// The probe of the session bus before the window starts, against a real bus daemon, a socket that never
// answers and addresses that lead nowhere.
#include "app/SessionBusProbe.h"

#include "base/UniqueFd.h"
#include "support/ParamName.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>

namespace {

using State = SessionBusProbe::State;
using namespace std::chrono_literals;

// A socket whose connections complete into its queue and are never answered: a hung bus to its clients.
UniqueFd silentSocket(const QByteArray& path, bool abstract = false)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.constData(), std::min(size_t(path.size()), sizeof address.sun_path - 1 - offset));
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(path.size()) + (abstract ? 0 : 1));
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd.get(), 16) != 0)
        return {};
    return fd;
}

// Sets an environment variable for one test (unset when value is none) and restores it.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class SessionBusProbeTest : public ::testing::Test
{
protected:
    QByteArray path(const char* name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }

    QTemporaryDir m_dir;
};

TEST_F(SessionBusProbeTest, ARealBusAnswers)
{
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address", "--address=unix:path=" + QString::fromLocal8Bit(path("bus"))});
    ASSERT_TRUE(daemon.waitForReadyRead(10000)) << "dbus-daemon did not start";
    {
        const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path("bus"));
        EXPECT_EQ(SessionBusProbe::run(2s).state(), State::Answers);
    }
    // Where the variable is not set, the library's default socket in the runtime folder.
    const ScopedVariable unset("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    const SessionBusProbe probe = SessionBusProbe::run(2s);
    EXPECT_EQ(probe.state(), State::Answers);
    EXPECT_EQ(probe.address(), QString::fromLocal8Bit(path("bus")));
    daemon.kill();
    daemon.waitForFinished();
}

struct AddressCase
{
    const char* name;
    QByteArray address;  // "DIR" stands for the test's folder; none: the variable is not set
    State state;
};

class SessionBusAddresses : public SessionBusProbeTest, public ::testing::WithParamInterface<AddressCase>
{};

// Silent sockets at DIR/silent and at the abstract name DIR/abstract; DIR/bus is the runtime folder's.
TEST_P(SessionBusAddresses, AreProbedWithinTheDeadline)
{
    const UniqueFd silent = silentSocket(path("silent"));
    const UniqueFd abstract = silentSocket(path("abstract"), true);
    const UniqueFd runtimeBus = silentSocket(path("bus"));
    ASSERT_TRUE(silent.valid() && abstract.valid() && runtimeBus.valid());
    const AddressCase& c = GetParam();
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS",
                                 c.address.isNull() ? std::nullopt : std::optional(QByteArray(c.address).replace("DIR", QFile::encodeName(m_dir.path()))));
    const QDeadlineTimer deadline(5s);
    EXPECT_EQ(SessionBusProbe::run(300ms).state(), c.state);
    EXPECT_FALSE(deadline.hasExpired());
}

const AddressCase kAddresses[] = {
    {"silent path", "unix:path=DIR/silent", State::Silent},
    {"silent path with a guid", "unix:path=DIR/silent,guid=0123456789abcdef", State::Silent},
    {"silent abstract name", "unix:abstract=DIR/abstract", State::Silent},
    {"escaped path", "unix:path=DIR/%73ilent", State::Silent},
    {"runtime bus", "unix:runtime=yes", State::Silent},
    {"silent runtime bus by default", QByteArray(), State::Silent},
    {"missing path then silent", "unix:path=DIR/missing;unix:path=DIR/silent", State::Silent},
    {"missing path", "unix:path=DIR/missing", State::Absent},
    {"tcp", "tcp:host=127.0.0.1,port=1", State::Unusable},
    {"unknown key", "unix:path=DIR/silent,other=1", State::Unusable},
    {"broken escape", "unix:path=DIR/%zz", State::Unusable},
    {"autolaunch", "autolaunch:", State::Unusable},
};

INSTANTIATE_TEST_SUITE_P(Addresses, SessionBusAddresses, ::testing::ValuesIn(kAddresses), ParamNameOfField());

// Unless the bus answered, the process's D-Bus library is pointed at no bus.
TEST_F(SessionBusProbeTest, OnlyAnAnsweringBusIsLeftToTheProcess)
{
    const UniqueFd silent = silentSocket(path("silent"));
    const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path("silent"));
    SessionBusProbe::run(100ms).applyToProcess();
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
}

}  // namespace
