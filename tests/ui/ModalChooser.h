#pragma once

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

// The next file chooser that shows as a modal dialog (a page command's chooser runs its own event loop):
// it is handed to the action, then rejected unless the action closed it. The action gives a failure's
// text, empty when all went well.
class ModalChooser
{
public:
    using Action = std::function<QString(QFileDialog&)>;

    explicit ModalChooser(Action action) : m_action(std::move(action))
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { visit(); });
        m_poll.start(10);
    }

    bool done() const { return m_done; }
    QString failure() const { return m_failure; }

private:
    void visit()
    {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (chooser == nullptr || !chooser->isVisible())
            return;
        m_poll.stop();
        m_failure = m_action(*chooser);
        if (chooser->isVisible())
            chooser->reject();
        m_done = true;
    }

    Action m_action;
    QTimer m_poll;
    bool m_done = false;
    QString m_failure;
};

// Points the chooser at the folder, waits until its model has listed it, and asks for every entry's icon
// and type as its view does. Empty when that went well, else what did not.
inline QString browseAsAView(QFileDialog& chooser, const QString& folder)
{
    auto* model = chooser.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return QStringLiteral("the chooser has no file system model");
    const QString wanted = QDir::cleanPath(QDir(folder).absolutePath());
    // A folder listed before the spy exists is left first: coming back lists it again.
    if (QDir::cleanPath(chooser.directory().absolutePath()) == wanted)
        chooser.setDirectory(QDir::rootPath());
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    const auto listed = [&](const QString& path) {
        return QTest::qWaitFor([&] {
            return std::any_of(loaded.cbegin(), loaded.cend(),
                               [&](const QList<QVariant>& arguments) { return arguments.value(0).toString() == path; });
        }, 30000);
    };
    chooser.setDirectory(wanted);
    if (!listed(wanted))
        return QStringLiteral("the chooser's model never listed ") + wanted;
    const QModelIndex parent = model->index(wanted);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        model->data(model->index(row, 0, parent), Qt::DecorationRole);
        model->data(model->index(row, 2, parent), Qt::DisplayRole);
    }
    // The model's gatherer thread serves its asks in turn and the model takes the answers in the order
    // they come: once a folder asked for after those asks is listed, their answers have been taken.
    const QTemporaryDir later;
    const QModelIndex laterIndex = model->index(later.path());
    const QString laterPath = model->filePath(laterIndex);
    model->fetchMore(laterIndex);
    if (!listed(laterPath))
        return QStringLiteral("the chooser's model never listed ") + laterPath;
    return {};
}
