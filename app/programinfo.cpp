/*
 * Loads into translators the caller passes in and has to install; each function returns false when
 * its file could not be loaded.
 */
#include "programinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool loadGermanTranslation(QTranslator &translator)
{
    return translator.load(QStringLiteral(":/i18n/trelvane_de.qm"));
}

bool loadEnglishPlurals(QTranslator &translator)
{
    return translator.load(QStringLiteral(":/i18n/trelvane_en.qm"));
}

bool loadQtGermanTranslation(QTranslator &translator)
{
    // Needs the application object to exist, for applicationDirPath(). The order matters: the
    // first folder that loads ends the search.
    const QString folders[] = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString &folder : folders) {
        if (translator.load(
                QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return true;
    }
    return false;
}
