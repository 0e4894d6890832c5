#ifndef BENCHSYSTEM_H
#define BENCHSYSTEM_H

#include "system.h"

#include <QDir>
#include <QFileInfo>

// A system without registry values: the program edits the launch file in the given folder, as it
// does beside its executable, and speaks English.
class BenchSystem : public platform::System
{
public:
    explicit BenchSystem(const QString &folder)
        : m_folder(QDir::toNativeSeparators(QDir(folder).absolutePath() + u'/'))
    { }

    bool keyExists(platform::RootKey, const QStringList &) const override { return false; }
    std::optional<QString> readString(
        platform::RootKey, const QStringList &, const QString &) const override
    {
        return std::nullopt;
    }
    unsigned short systemDefaultLangId() const override { return 0x409; }
    QString programFolder() const override { return m_folder; }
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
    QString m_folder;
};

#endif // BENCHSYSTEM_H
