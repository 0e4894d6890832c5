#ifndef FILEBYTES_H
#define FILEBYTES_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

// Files as bytes, for tests and benchmarks that set up files and compare what the program wrote
// byte for byte. Qt Core only, so that the benchmarks use the same.

// The file's bytes, or a text that names the file and why it cannot be read, so that a comparison
// with the expected bytes shows the failure.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot open " + path.toUtf8() + ": " + file.errorString().toUtf8() + '>';
    return file.readAll();
}

// Makes the file hold exactly these bytes. A file that cannot be written ends the program with
// the file's name and the reason: nothing that writes one can go on without it.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
}

#endif // FILEBYTES_H
