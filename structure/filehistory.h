#ifndef FILEHISTORY_H
#define FILEHISTORY_H

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// A name for the program's own files about one launch file (its history, its lock): the file's
// name and a short hash of its full path, so that exe.xml and dll.xml, and files of the same name
// in different folders, keep apart.
QString fileKey(const QString &filePath);

// The earlier versions of the files that saving replaces: below a root folder, one folder per
// file, holding the newest distinct versions of its bytes, each named by the local date and time
// it was replaced ("2024-05-01_14-02-33.xml"). A file with an empty root keeps no history.
class FileHistory
{
public:
    static constexpr int DefaultLimit = 20;

    explicit FileHistory(const QString &root = {}, int limit = DefaultLimit);

    // The program's own data folder (QStandardPaths::AppLocalDataLocation) followed by "history".
    static QString standardRoot();

    QString root() const { return m_root; }
    bool isEnabled() const { return !m_root.isEmpty(); }
    // For tests: the date and time the next version is named by.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The folder of one file, named by its fileKey().
    QString folderFor(const QString &filePath) const;
    // The kept versions of the file, newest first, as full paths.
    QStringList versions(const QString &filePath) const;

    // Keeps the file's present bytes before they are replaced by `replacement`. Nothing is kept
    // when there is no file, when it is empty, or when it already holds the replacement. A version
    // already kept moves to the present date and time instead of being kept twice; beyond the
    // limit the oldest versions go. Returns false with the path and the system's reason when the
    // copy could not be written.
    bool keepBeforeReplacing(
        const QString &filePath, const QByteArray &replacement, QString *errorMessage);

private:
    QString versionName(const QString &folder, const QString &suffix) const;

    QString m_root;
    int m_limit;
    std::function<QDateTime()> m_clock;
};

#endif // FILEHISTORY_H
