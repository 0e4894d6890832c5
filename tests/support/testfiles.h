#ifndef TESTFILES_H
#define TESTFILES_H

#include "addonstructure.h"
#include "filebytes.h"
#include "launchfilewriter.h"

// Launch files as bytes, for tests that compare what the program wrote byte for byte.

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
