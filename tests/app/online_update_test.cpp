/*
 * Tests the online update check against a local HTTP server. The version file's three elements are
 * read into major, minor and build, and ShowUpdateNotice asks a question and opens the download
 * address only for a newer version. The question presenter and URL opener are replaced by
 * functions that count questions and record addresses in globals; SetUp resets these globals and
 * TearDown removes the hooks, so each test starts from zero. Failed downloads, non-web base
 * addresses and timeouts leave the caller's stored values as they were. A separate TLS test runs
 * openssl s_server and expects its certificate to be refused until its CA is added to Qt's default
 * configuration.
 */
#include "app/AppSettings.h"
#include "app/OnlineUpdate.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "base/UrlOpener.h"
#include "support/CoreApplication.h"
#include "support/LoopbackPorts.h"
#include "support/TestCa.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <climits>

#include <gtest/gtest.h>

namespace {

// Number of questions put to the presenter since SetUp.
int g_questions = 0;
// What every question is answered with; tests set it to true before they expect the address to be
// opened.
bool g_answer = false;
QStringList g_opened;

// Replaces the message box: it counts each question and returns g_answer, so a test can check that
// exactly one question, or none, was asked.
bool countQuestion(const QString&, const QString&)
{
    ++g_questions;
    return g_answer;
}

// Records each address instead of opening it, so a test can check which address the notice would
// open.
void recordOpen(const QString& address)
{
    g_opened << address;
}

class OnlineUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureCoreApplication();
        ASSERT_TRUE(m_server.listening());
        g_questions = 0;
        g_answer = false;
        g_opened.clear();
        setQuestionPresenter(countQuestion);
        setUrlOpener(recordOpen);
        // Slot 60 gets a download address because VersionFile expects exactly this address to be
        // opened after a yes.
        languageTexts().setText(60, QStringLiteral("https://www.tavrolin.example/download/"));
    }
    void TearDown() override
    {
        // Removes both hooks and clears the texts so later suites see neither this fixture's
        // counters nor its slot 60.
        setQuestionPresenter(nullptr);
        setUrlOpener(nullptr);
        languageTexts().clear();
    }

    static bool sameInfo(const UpdateInfo& a, const UpdateInfo& b)
    {
        // Compares only the three version numbers, which is all a check fills in.
        return a.major == b.major && a.minor == b.minor && a.build == b.build;
    }

    TestHttpServer m_server;
};

struct VersionCase
{
    const char* name;
    QByteArray file;
    UpdateInfo expected;  // all -1: the file is rejected
    // Whether ShowUpdateNotice returns true, asks once and opens slot 60's address when the answer
    // is yes.
    bool notice;
};

// Lets gtest print a case by its name instead of dumping its byte array.
void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class VersionFile : public OnlineUpdate, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(VersionFile, IsReadAsTheVersionAndDecidesTheNotice)
{
    const VersionCase& c = GetParam();
    m_server.setAnswer(c.file);
    // Starts from 7.7.7 so the test shows that a rejected file overwrites the values with the
    // unknown -1s, unlike a failed download.
    UpdateInfo info{7, 7, 7};
    const bool found = CheckOnlineUpdate(info, kUpdateProductCode, m_server.baseUrl());
    EXPECT_EQ(found, c.expected.major != -1);
    EXPECT_TRUE(sameInfo(info, c.expected)) << info.major << "." << info.minor << "." << info.build;
    // Each check requests a single path built from the product code.
    EXPECT_EQ(m_server.paths(), QStringList{"/download/online-update-QVEX.txt"});

    // The cases place the running version at 5.0.0: 5.0.1 is newer and brings one question and one
    // opened address, while 5.0.0, 4.9.9 and unknown values bring neither.
    g_answer = true;
    EXPECT_EQ(ShowUpdateNotice(info), c.notice);
    EXPECT_EQ(g_questions, c.notice ? 1 : 0);
    EXPECT_EQ(g_opened, c.notice ? QStringList{"https://www.tavrolin.example/download/"} : QStringList());
}

const UpdateInfo kUnknown{};

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionFile,
    ::testing::Values(
        VersionCase{"LowerCaseTags", "Version\n<v>5</v><m>1</m><b>0</b>\n", {5, 1, 0}, true},
        VersionCase{"EqualVersion", "<V>5</V><M>0</M><B>0</B>", {5, 0, 0}, false},
        VersionCase{"OlderVersion", "<V>4</V><M>9</M><B>9</B>", {4, 9, 9}, false},
        VersionCase{"NewerPatch", "<V>5</V><M>0</M><B>1</B>", {5, 0, 1}, true},
        VersionCase{"Weights4_99_99IsOlder", "<V>4</V><M>99</M><B>99</B>", {4, 99, 99}, false},
        VersionCase{"Weights4_100_1IsNewer", "<V>4</V><M>100</M><B>1</B>", {4, 100, 1}, true},
        VersionCase{"AtoiReadsLeadingDigits", "<V>  6beta</V><M>x</M><B>+2</B>", {6, 0, 2}, true},
        VersionCase{"HugeValuesSaturateIn64Bits", "<V>99999999999999</V><M>0</M><B>0</B>", {INT_MAX, 0, 0}, true},
        VersionCase{"EmptyElement", "<V></V><M>1</M><B>0</B>", kUnknown, false},
        VersionCase{"ClosingTagBeforeOpening", "</V>6<V><M>1</M><B>0</B>", kUnknown, false},
        VersionCase{"MinusOneIsUnknown", "<V>-1</V><M>0</M><B>0</B>", kUnknown, false},
        VersionCase{"MissingBuild", "<V>6</V><M>0</M>", kUnknown, false},
        VersionCase{"BinaryGarbage", QByteArray("\0\xff\x01<\0V>\xfe", 9).repeated(4000), kUnknown, false}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST_F(OnlineUpdate, AFailedDownloadKeepsTheStoredValues)
{
    const UpdateInfo stored{5, 2, 0};
    struct Failure
    {
        const char* name;
        QByteArray body;
        int status;
    };
    // 200000 copies of the 24-byte file make a 4.8 MB body, which counts as a failed download. 404
    // and 500 fail even though their body is valid.
    for (const Failure& f : {Failure{"megabytes", QByteArray("<V>6</V><M>0</M><B>0</B>").repeated(200000), 200},
                             Failure{"not found", "<V>6</V><M>0</M><B>0</B>", 404},
                             Failure{"server error", "<V>6</V><M>0</M><B>0</B>", 500}}) {
        SCOPED_TRACE(f.name);
        m_server.setAnswer(f.body, f.status);
        UpdateInfo info = stored;
        EXPECT_FALSE(CheckOnlineUpdate(info, kUpdateProductCode, m_server.baseUrl()));
        EXPECT_TRUE(sameInfo(info, stored));
    }
}

TEST_F(OnlineUpdate, OnlyWebAddressesAreAsked)
{
    const UpdateInfo stored{5, 2, 0};
    // A file, ftp, schemeless or empty base is refused before info is touched.
    for (const QString& base : {QString("file:///etc"), QString("ftp://127.0.0.1"), QString("127.0.0.1"), QString()}) {
        UpdateInfo info = stored;
        EXPECT_FALSE(CheckOnlineUpdate(info, kUpdateProductCode, base)) << base.toStdString();
        EXPECT_TRUE(sameInfo(info, stored));
    }
    EXPECT_FALSE(DownloadText("file:///etc/passwd").ok());
    // The refusal also holds for the opener: nothing reaches recordOpen.
    EXPECT_FALSE(OpenUrlOutside("file:///etc/passwd"));
    EXPECT_TRUE(g_opened.isEmpty());
}

TEST_F(OnlineUpdate, ServerDownOrSilentEndsWithinTheTimeOut)
{
    DownloadLimits limits;
    limits.connectTimeout = std::chrono::milliseconds(1000);
    limits.totalTimeout = std::chrono::milliseconds(1500);
    const UpdateInfo stored{5, 2, 0};

    QElapsedTimer clock;
    clock.start();
    UpdateInfo info = stored;
    // Nothing from the test server is expected on port 1, so this check fails within the limits
    // and never reaches m_server.
    EXPECT_FALSE(CheckOnlineUpdate(info, kUpdateProductCode, "http://127.0.0.1:1", limits));
    EXPECT_TRUE(sameInfo(info, stored));

    m_server.setSilent(true);
    EXPECT_FALSE(CheckOnlineUpdate(info, kUpdateProductCode, m_server.baseUrl(), limits));
    EXPECT_TRUE(sameInfo(info, stored));
    EXPECT_FALSE(SendFirstRunPing(kUpdateProductCode, "EN", m_server.baseUrl(), limits));
    // The silent server still records both requests, the update file and the ping, so both calls
    // connected and then timed out waiting for an answer.
    EXPECT_EQ(m_server.paths().size(), 2);
    EXPECT_LT(clock.elapsed(), 15000);  // generous: three bounded waits of 1.5 s
}

TEST_F(OnlineUpdate, NoticeWithoutPresenterAnswersNo)
{
    setQuestionPresenter(nullptr);
    // Without a presenter, a newer version still returns true, but nothing is opened because no
    // one answered yes.
    EXPECT_TRUE(ShowUpdateNotice(UpdateInfo{6, 0, 0}));
    EXPECT_TRUE(g_opened.isEmpty());
    // An unknown minor makes the version unknown, so no notice is shown.
    EXPECT_FALSE(ShowUpdateNotice(UpdateInfo{6, -1, 0}));
}

TEST_F(OnlineUpdate, FirstRunPingNamesProductAndLanguage)
{
    m_server.setAnswer("OK");
    // The trailing slash on the base does not double in the path, which is /install/ followed by
    // the product code and the language.
    EXPECT_TRUE(SendFirstRunPing(kUpdateProductCode, "DE", m_server.baseUrl() + "/"));
    m_server.setAnswer("");
    // An empty answer counts as a failed ping, even though the request reached the server.
    EXPECT_FALSE(SendFirstRunPing(kUpdateProductCode, "EN", m_server.baseUrl()));
    EXPECT_EQ(m_server.paths(), (QStringList{"/install/QVEX-DE", "/install/QVEX-EN"}));
}

}  // namespace

namespace {

// openssl's own TLS server with a certificate of a throw-away CA: refused until that CA is trusted.
TEST(OnlineUpdateTls, ThePeerCertificateIsVerified)
{
    ensureCoreApplication();
    QTemporaryDir folder;
    const Result<TestCa> ca = TestCa::create(folder.path());
    ASSERT_TRUE(ca.ok()) << ca.error().toStdString();
    ASSERT_TRUE(QDir(folder.path()).mkpath("www/download"));
    QFile file(folder.path() + "/www/download/online-update-QVEX.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // -HTTP sends the file as the whole answer, headers included.
    file.write("HTTP/1.0 200 OK\r\nContent-Length: 24\r\nConnection: close\r\n\r\n<V>6</V><M>0</M><B>0</B>");
    file.close();

    // The test polls this port until openssl accepts, so the first check fails on the certificate
    // and not because the server is still starting.
    const quint16 port = freeLoopbackPort();
    QProcess server;
    server.setWorkingDirectory(folder.path() + "/www");
    server.start("openssl", {"s_server", "-quiet", "-HTTP", "-accept", QStringLiteral("127.0.0.1:%1").arg(port),
                             "-cert", ca.value().certFile(), "-key", ca.value().keyFile()});
    ASSERT_TRUE(server.waitForStarted());
    QTcpSocket probe;
    // Polls up to 100 times at 100 ms plus a 50 ms pause, then drops the probe connection.
    for (int i = 0; i < 100 && probe.state() != QAbstractSocket::ConnectedState; ++i) {
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (!probe.waitForConnected(100))
            QThread::msleep(50);
    }
    probe.abort();
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(port);

    UpdateInfo info{5, 2, 0};
    // The CA is not yet trusted, so the check fails and major stays at 5.
    EXPECT_FALSE(CheckOnlineUpdate(info, kUpdateProductCode, base));
    EXPECT_EQ(info.major, 5);

    // Trust is added to the process-wide default and restored right after the check so no later
    // test trusts the throw-away CA.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(ca.value().caFile());
    QSslConfiguration::setDefaultConfiguration(trusting);
    EXPECT_TRUE(CheckOnlineUpdate(info, kUpdateProductCode, base));
    QSslConfiguration::setDefaultConfiguration(before);
    // Major 6 is read from the file served over TLS.
    EXPECT_EQ(info.major, 6);
    server.kill();
    server.waitForFinished();
}

}  // namespace
