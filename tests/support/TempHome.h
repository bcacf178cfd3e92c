#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

// A private home for one test: XDG folders and the resource folder point into a temporary directory,
// the update check at a closed loopback port, and the previous environment comes back when the object
// goes.
class TempHome
{
public:
    // Nothing listens on port 1 of loopback: a start's update check fails at once, off no machine.
    static inline const QString kClosedUpdateUrl = QStringLiteral("http://127.0.0.1:1");

    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString configHome() const { return path() + "/config"; }
    QString dataHome() const { return path() + "/data"; }
    QString runtimeDir() const { return path() + "/runtime"; }
    QString resDir() const { return path() + "/res"; }

    // Copies the shipped resources of the source tree into resDir().
    void installShippedResources() const;
    void writeFile(const QString& relativePath, const QByteArray& bytes) const;
    // For a child process that ends with exit() and so never runs the destructor.
    void removeFolder() { m_dir.remove(); }

private:
    void setEnv(const char* name, const QString& value);

    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};
