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
        : m_folder(QDir::toNativeSeparators(QDir(folder).absolutePath() + u'/').toStdWString())
    { }

    bool keyExists(platform::RootKey, const platform::KeyPath &) const override { return false; }
    std::optional<std::wstring> readString(
        platform::RootKey, const platform::KeyPath &, const std::wstring &) const override
    {
        return std::nullopt;
    }
    unsigned short systemDefaultLangId() const override { return 0x409; }
    std::wstring programFolder() const override { return m_folder; }
    std::wstring localPath(const std::wstring &windowsPath) const override { return windowsPath; }
    std::wstring windowsPath(const std::wstring &localPath) const override { return localPath; }
    bool fileExists(const std::wstring &localPath) const override
    {
        return QFileInfo(QString::fromStdWString(localPath)).isFile();
    }
    bool folderExists(const std::wstring &localPath) const override
    {
        return QFileInfo(QString::fromStdWString(localPath)).isDir();
    }

private:
    std::wstring m_folder;
};

#endif // BENCHSYSTEM_H
