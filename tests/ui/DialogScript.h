#pragma once

#include "ui/WorkerDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

// Plays a user at the modal dialogs that a page command opens one over another. Each step waits until the
// dialog on top is its own and then does there what a user does. A step that opens another dialog posts
// its click, so that the dialog runs its loop outside the step and the script goes on over it. After a
// failure the script closes every dialog it meets, so that the command comes back and the test can fail.
class DialogScript
{
public:
    using Match = std::function<bool(QWidget* top)>;
    using Act = std::function<QString(QWidget* top)>;  // what went wrong, empty when all did

    DialogScript()
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { visit(); });
        m_poll.start(50);
        m_idle.start();
    }

    // A step for the dialog of that class on top; the action gets it.
    template <class Dialog>
    void on(const QString& name, std::function<QString(Dialog&)> act, std::function<bool(Dialog&)> ready = {})
    {
        add(name, [ready](QWidget* top) {
            auto* dialog = qobject_cast<Dialog*>(top);
            return dialog != nullptr && (!ready || ready(*dialog));
        },
            [act](QWidget* top) { return act(*qobject_cast<Dialog*>(top)); });
    }
    // A message box whose text starts with the text: its OK (or Yes) is clicked.
    void onMessage(const QString& name, const QString& textStart)
    {
        on<QMessageBox>(name, [](QMessageBox& box) {
            QAbstractButton* button = box.button(QMessageBox::Ok) ? box.button(QMessageBox::Ok) : box.button(QMessageBox::Yes);
            return button ? click(button) : QStringLiteral("the box has no OK");
        }, [textStart](QMessageBox& box) { return box.text().startsWith(textStart); });
    }
    void add(const QString& name, Match match, Act act) { m_steps.push_back({name, std::move(match), std::move(act)}); }

    bool finished() const { return m_next >= m_steps.size() && m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    // Where the script stands, for a failure message.
    QString state() const
    {
        if (!m_failure.isEmpty())
            return m_failure;
        return m_next < m_steps.size() ? QStringLiteral("waiting for: ") + m_steps[m_next].name : QStringLiteral("done");
    }

    // Clicks as a user does, posted: a dialog the click opens runs in its own loop.
    static QString click(QAbstractButton* button)
    {
        if (button == nullptr)
            return QStringLiteral("no such button");
        if (!button->isEnabled() || !button->isVisible())
            return QStringLiteral("the button \"%1\" cannot be clicked").arg(button->text());
        QPointer<QAbstractButton> target(button);
        QTimer::singleShot(0, button, [target] {
            if (target)
                QTest::mouseClick(target, Qt::LeftButton);
        });
        return {};
    }
    // Replaces a field's text by typing, as a user who selects what is there first.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // The push button of the dialog with that caption.
    static QAbstractButton* button(QWidget* dialog, const QString& caption)
    {
        for (QAbstractButton* candidate : dialog->findChildren<QAbstractButton*>())
            if (candidate->text() == caption && candidate->isVisible())
                return candidate;
        return nullptr;
    }

private:
    struct Step
    {
        QString name;
        Match match;
        Act act;
    };

    static QString describe(QWidget* top)
    {
        QString text = QString::fromLatin1(top->metaObject()->className()) + " \"" + top->windowTitle() + '"';
        if (auto* box = qobject_cast<QMessageBox*>(top))
            text += ": " + box->text();
        for (const QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                text += " [" + label->text() + ']';
        return text;
    }

    void visit()
    {
        QWidget* top = QApplication::activeModalWidget();
        if (top == nullptr || !top->isVisible())
            return;
        if (!m_failure.isEmpty()) {
            closeAfterFailure(top);
            return;
        }
        if (top != m_onTop) {
            m_onTop = top;
            m_idle.restart();
        }
        if (m_next >= m_steps.size() || !m_steps[m_next].match(top)) {
            // Work dialogs come and go; anything else that stands for long is not in the script.
            if (m_idle.elapsed() > 90000)
                fail(QStringLiteral("%1 stood for 90 s while %2").arg(describe(top), state()));
            return;
        }
        // A user reads a dialog before acting, and a dialog may still be filling itself (a chooser lists its
        // folder, a page loads its pictures).
        if (m_idle.elapsed() < kReadingMs)
            return;
        const Step& step = m_steps[m_next++];
        m_idle.restart();
        const QString failed = step.act(top);
        if (!failed.isEmpty())
            fail(step.name + ": " + failed);
    }

    void fail(const QString& text)
    {
        m_failure = text;
        qWarning().noquote() << "dialog script:" << text;
    }

    static void closeAfterFailure(QWidget* top)
    {
        if (auto* box = qobject_cast<QMessageBox*>(top)) {
            box->reject();
            return;
        }
        if (auto* worker = qobject_cast<WorkerDialog*>(top)) {
            worker->cancelButton()->click();
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    QString m_failure;
    QTimer m_poll;
    static constexpr int kReadingMs = 700;
    QPointer<QWidget> m_onTop;
    QElapsedTimer m_idle;
};
