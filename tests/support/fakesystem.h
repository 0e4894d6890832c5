#ifndef FAKESYSTEM_H
#define FAKESYSTEM_H

#include "system.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

// A system for tests and benchmarks that need no registry: it has no keys and no values, speaks
// English, keeps every path as it is given (as Windows does) and finds files on this disk. The
// program then edits the launch file in its own folder, given here. A registry that breaks on
// first use, as the start-up must survive, is one call away.
class FakeSystem : public platform::System
{
public:
    explicit FakeSystem(const QString &programFolder)
        : m_programFolder(QDir::toNativeSeparators(QDir(programFolder).absolutePath() + u'/'))
    { }

    // From now on every look into the registry throws an exception with this text.
    void breakRegistry(const QString &reason) { m_registryError = reason; }

    bool keyExists(platform::RootKey, const QStringList &) const override
    {
        throwWhenBroken();
        return false;
    }
    std::optional<QString> readString(
        platform::RootKey, const QStringList &, const QString &) const override
    {
        throwWhenBroken();
        return std::nullopt;
    }
    unsigned short systemDefaultLangId() const override { return 0x0409; }
    QString programFolder() const override { return m_programFolder; }
    QString localPath(const QString &windowsPath) const override { return windowsPath; }
    QString windowsPath(const QString &localPath) const override { return localPath; }
    bool fileExists(const QString &localPath) const override
    {
        return QFileInfo(localPath).isFile();
    }
    bool folderExists(const QString &localPath) const override
    {
        return QFileInfo(localPath).isDir();
    }

private:
    void throwWhenBroken() const
    {
        if (!m_registryError.isEmpty())
            throw std::runtime_error(m_registryError.toStdString());
    }

    QString m_programFolder;
    QString m_registryError;
};

#endif // FAKESYSTEM_H
