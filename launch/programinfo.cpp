/*
 * Loads the translation files and installs those that the system's language calls for; a file that
 * cannot be loaded is not installed, and its texts stay as the source has them.
 */
#include "programinfo.h"

#include "startup.h"
#include "system.h"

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
    // Asking for the executable's folder needs the application object to exist already.
    const QString folders[] = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString &folder : folders) {
        // This overload goes from the full locale name to shorter ones, which is how qtbase_de.qm
        // is found.
        if (translator.load(
                QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return true;
    }
    return false;
}

ProgramTranslations::ProgramTranslations(const platform::System &system)
{
    // Qt's texts first, the program's last: a translator installed later is asked first.
    if (startup::isGerman(system.systemDefaultLangId())) {
        if (loadQtGermanTranslation(m_qtTexts))
            QCoreApplication::installTranslator(&m_qtTexts);
        // Tried whether or not Qt's texts were found, so the program's own can still be German.
        if (loadGermanTranslation(m_programTexts))
            QCoreApplication::installTranslator(&m_programTexts);
    } else if (loadEnglishPlurals(m_programTexts)) {
        QCoreApplication::installTranslator(&m_programTexts);
    }
}
