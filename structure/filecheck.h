#ifndef FILECHECK_H
#define FILECHECK_H

#include <QObject>
#include <QStringList>

// Whether the file that an add-on entry's Path names is there. Looking may take a while (a disk
// that has to wake up), so an answer may come later: fileState() says NotKnown meanwhile, and
// answered() names the paths once their answer is in or has changed.
class FileCheck : public QObject
{
    Q_OBJECT

public:
    enum class State { NotKnown, Present, Missing };

    using QObject::QObject;

    // The path as the launch file holds it (a Windows path).
    virtual State fileState(const QString &path) = 0;

signals:
    void answered(const QStringList &paths);
};

#endif // FILECHECK_H
