// The worker dialog with a real account test against a server that takes the connection and never answers:
// every close but Cancel is refused while the worker runs, and Cancel ends it at once, not after the
// check's 30 s time-out.
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "mail/GMimeInit.h"
#include "startup/LoadSettings.h"
#include "support/FakeMailServer.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "ui/EditAccount.h"
#include "ui/WorkerDialog.h"
#include "EventOrder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Counts the worker dialogs shown while it exists: every show event of the application passes it.
class ShownWorkerDialogs : public QObject
{
public:
    ShownWorkerDialogs() { QCoreApplication::instance()->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<WorkerDialog*>(watched))
            ++count;
        return false;
    }
};

}  // namespace

class WorkerDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void onlyCancelEndsTheWaitOnASilentServer();
    void workThatEndsQuicklyNeverShowsItsDialog();

private:
    std::unique_ptr<TempHome> m_home;
};

void WorkerDialogTest::init()
{
    InitMailLibrary();
    m_home = std::make_unique<TempHome>();
    QVERIFY(writeTestLanguageFile(m_home->resDir() + "/english.lang"));
    appSettings().reset();
    QVERIFY(!LoadSettings(appSettings()).has_value());
}

void WorkerDialogTest::cleanup()
{
    languageTexts().clear();
    appSettings().reset();
    m_home.reset();
}

void WorkerDialogTest::onlyCancelEndsTheWaitOnASilentServer()
{
    FakeMailServer silent([](FakeMailServer::Connection& connection) { connection.waitForClose(60000); });
    EditAccount dialog(AccountSettings{ServerType::ImapPlain, "localhost", silent.port(), "anna", "pw", "a@example.org"},
                       TlsOptions{}, nullptr, [](const QString&, const StopFlag&) { return true; });
    QList<AccountCheckOutcome> outcomes;
    dialog.showOutcome = [&](const AccountCheckOutcome& outcome) { outcomes << outcome; };
    dialog.show();
    dialog.testButton()->click();
    QPointer<WorkerDialog> worker = dialog.testDialog();
    QVERIFY(worker);
    QSignalSpy finished(worker.data(), &QDialog::finished);
    QTRY_VERIFY(worker->isVisible());
    // Connected and waiting for the greeting.
    QTRY_COMPARE(silent.connectionCount(), 1);
    QTRY_COMPARE(worker->stepLabel()->text(), testLanguageText(1319));

    QTest::keyClick(worker, Qt::Key_Escape);
    worker->close();
    worker->reject();
    dialog.reject();
    // Whatever these posted has been handled.
    QVERIFY(postedEventsHandled());
    QVERIFY2(worker && worker->isVisible(), "no close but Cancel while the worker runs");
    QVERIFY(dialog.isVisible());
    QCOMPARE(finished.count(), 0);

    QElapsedTimer sinceCancel;
    sinceCancel.start();
    worker->cancelButton()->click();
    QCOMPARE(worker->stepLabel()->text(), testLanguageText(1322));
    QVERIFY(!worker->cancelButton()->isEnabled());
    QVERIFY(finished.wait(20000));
    // Generous against the worker's slice of 250 ms; the check's own time-out is 30 s.
    QVERIFY2(sinceCancel.elapsed() < 5000, qPrintable(QString::number(sinceCancel.elapsed())));
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QVERIFY(outcomes.isEmpty());
    QTRY_VERIFY(worker.isNull());
    QVERIFY(!dialog.isTesting());
    QVERIFY(dialog.isVisible());
}

void WorkerDialogTest::workThatEndsQuicklyNeverShowsItsDialog()
{
    ShownWorkerDialogs shown;
    QWidget parent;
    QStringList steps;
    const bool completed = WorkerDialog::runWaiting(&parent, "t", "first", [&](const StopFlag& stop, const WorkerDialog::StepReport& step) {
        step("second");
        steps << (stop.requested() ? "stopped" : "ran");
    });
    QVERIFY(completed);
    QCOMPARE(steps, QStringList({"ran"}));
    QCOMPARE(shown.count, 0);
}

QTEST_MAIN(WorkerDialogTest)
#include "worker_dialog_test.moc"
