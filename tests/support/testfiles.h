#ifndef TESTFILES_H
#define TESTFILES_H

#include "addonstructure.h"
#include "launchfilewriter.h"

#include <QFile>
#include <QtTest>

// Files as bytes, for tests that compare what the program wrote byte for byte.

// The file's bytes, or a text that names the failure (so a comparison shows it).
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot open " + path.toUtf8() + ">");
    return file.readAll();
}

// Writes the bytes, failing the current test when that is not possible.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The structure as the bytes of a launch file, or a text that names why it cannot be written.
inline QByteArray format(const AddonStructure &structure)
{
    QByteArray bytes;
    QString error;
    if (!saveTreeToXml(structure, &bytes, &error))
        return "<not written: " + error.toUtf8() + ">";
    return bytes;
}

#endif // TESTFILES_H
