#ifndef FORM1HARNESS_H
#define FORM1HARNESS_H

// What the window's tests drive it with: scripted answers for its boxes, a Wine prefix (or
// stand-in registry keys) with the simulator's folder, one run of the window, the German texts,
// and readers of what the tree shows.

#include "addonstructure.h"
#include "application.h"
#include "dialogs.h"
#include "fakesystem.h"
#include "filebytes.h"
#include "form1.h"
#include "system.h"
#include "testregistry.h"
#include "treedump.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// Answers the window's boxes from queues and records what they were asked.
class ScriptedDialogs : public Dialogs
{
public:
    struct OpenDialogState
    {
        QStringList nameFilters;
        QString selectedNameFilter;
        QString directory;
        QStringList selectedFiles;
    };

    QList<QMessageBox::StandardButton> answers;
    QStringList files; // an empty entry cancels the dialog
    std::function<void(QFileDialog &)> whileFileDialogOpen;

    QStringList questions;
    QStringList messages;
    QStringList errors;
    QList<OpenDialogState> openDialogs;
    int unanswered = 0;

    QMessageBox::StandardButton askToSave(QWidget *, const QString &question) override
    {
        questions << question;
        if (answers.isEmpty()) {
            ++unanswered;
            return QMessageBox::Cancel;
        }
        return answers.takeFirst();
    }
    void showMessage(QWidget *, const QString &text) override { messages << text; }
    // Runs while an error box would be shown.
    std::function<void()> whileError;
    void showError(QWidget *, const QString &text) override
    {
        errors << text;
        if (whileError)
            whileError();
    }
    // Answers a dialog of the program's own: sets it up as a user would (a click, say) and
    // returns its result; without an answer the dialog is closed.
    QList<std::function<int(QDialog &)>> dialogAnswers;
    int runDialog(QDialog &dialog) override
    {
        if (dialogAnswers.isEmpty()) {
            ++unanswered;
            return QDialog::Rejected;
        }
        return dialogAnswers.takeFirst()(dialog);
    }
    QString chooseFile(QFileDialog &dialog) override
    {
        openDialogs << OpenDialogState { dialog.nameFilters(), dialog.selectedNameFilter(),
            dialog.directory().absolutePath(), dialog.selectedFiles() };
        if (whileFileDialogOpen)
            whileFileDialogOpen(dialog);
        if (files.isEmpty()) {
            ++unanswered;
            return {};
        }
        return files.takeFirst();
    }
};

// The simulator's LocalCache folder, on drive C: of the test registry.
inline const QString SimulatorCache = QStringLiteral(
    "users/me/AppData/Local/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache/");

// The 2024 edition's LocalCache folder beside it.
inline const QString SimulatorCache2024 = QStringLiteral(
    "users/me/AppData/Local/Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalCache/");

// How the window stores a path that the file dialog returns outside every drive of the prefix:
// under Wine's Z: drive, which maps the root folder; as it is on Windows.
QString storedPath(const QString &chosen);

// A launch file of the window's tests (tests/data/window/).
QByteArray fixture(const QString &name);

// A registry that puts the simulator's LocalCache folder inside a temporary folder, seen by
// the system the window is given (a Wine prefix, or stand-in keys on Windows).
class Prefix
{
public:
    explicit Prefix(bool withLaunchFolder = true)
    {
        m_registry.setString(platform::RootKey::CurrentUser,
            QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
            QStringLiteral("Local AppData"),
            m_registry.windowsPath(QStringLiteral("users/me/AppData/Local")));
        QDir().mkpath(drivePath(QStringLiteral("users/me")));
        if (withLaunchFolder)
            QDir().mkpath(launchFolder());
    }

    QString launchFolder() const { return m_registry.localPath(SimulatorCache); }
    QString launchPath(const QString &name = QStringLiteral("exe.xml")) const
    {
        return launchFolder() + name;
    }
    // A place on drive C:, given relative to it.
    QString drivePath(const QString &relative) const { return m_registry.localPath(relative); }
    void writeFile(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = drivePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        writeBytes(path, bytes);
    }
    void writeLaunchFile(const QByteArray &bytes, const QString &name = QStringLiteral("exe.xml"))
    {
        writeFile(SimulatorCache + name, bytes);
    }
    // Installs the first companion product with its folder on drive C:.
    void installCompanion(const QString &folder)
    {
        QDir().mkpath(drivePath(folder));
        m_registry.setString(platform::RootKey::LocalMachine,
            QStringLiteral("Software\\Wow6432Node\\Kestrow Panel Suite FS2020"),
            QStringLiteral("Path"), m_registry.windowsPath(folder));
    }
    // The Windows path the registry and the launch file use for a place on drive C:.
    QString windowsPath(const QString &relative) const { return m_registry.windowsPath(relative); }

private:
    TestRegistry m_registry;
};

// One run of the program's window on the system of the current WINEPREFIX.
class Run
{
public:
    explicit Run(Dialogs &dialogs, const QString &startOption = {})
        : m_system(platform::createSystem())
        , form(startOption, *m_system, dialogs)
    { }
    Run(Dialogs &dialogs, const startup::StartOptions &options)
        : m_system(platform::createSystem())
        , form(options, *m_system, dialogs)
    { }

    bool showActive()
    {
        form.show();
        QApplication::setActiveWindow(&form);
        return QTest::qWaitForWindowActive(&form);
    }

    template <class T> T *control(const char *name)
    {
        return form.findChild<T *>(QString::fromLatin1(name));
    }
    QTreeView *tree() { return control<QTreeView>("tree"); }
    QLineEdit *edit() { return control<QLineEdit>("Edit1"); }
    QCheckBox *checkBox() { return control<QCheckBox>("CheckBox1"); }
    QLabel *label(const char *name) { return control<QLabel>(name); }
    QPushButton *button(const char *name) { return control<QPushButton>(name); }
    AddonStructure &structure() { return *static_cast<AddonStructure *>(tree()->model()); }

    QModelIndex node(int absoluteIndex) { return nodeAt(structure(), absoluteIndex); }
    QString value(int absoluteIndex) { return structure().value(node(absoluteIndex)); }
    void select(int absoluteIndex) { tree()->setCurrentIndex(node(absoluteIndex)); }
    // Clicks a node as the user does; the tree takes the focus on the press.
    void clickNode(int absoluteIndex)
    {
        const QModelIndex index = node(absoluteIndex);
        tree()->scrollTo(index);
        QTest::mouseClick(
            tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(index).center());
    }
    QStringList visibleEditors()
    {
        QStringList names;
        for (const char *name : { "Edit1", "CheckBox1", "Button3", "Button2", "Label2" }) {
            if (control<QWidget>(name)->isVisibleTo(&form))
                names << QString::fromLatin1(name);
        }
        return names;
    }
    // Labels of the top-level nodes with the value of each one's "Name" child, if any.
    QStringList topLevel()
    {
        QStringList rows;
        AddonStructure &s = structure();
        for (int row = 0; row < s.rowCount(); ++row) {
            const QModelIndex top = s.index(row, 0);
            QString text = s.label(top);
            for (int child = 0; child < s.rowCount(top); ++child) {
                if (s.label(s.index(child, 0, top)) == QLatin1String("Name"))
                    text += u'=' + s.value(s.index(child, 0, top));
            }
            rows << text;
        }
        return rows;
    }

private:
    std::unique_ptr<platform::System> m_system;

public:
    TForm1 form;
};

// The German texts, installed for as long as the object lives.
class GermanTexts
{
public:
    // Qt's own German texts as the program loads them, where they are installed.
    GermanTexts()
    {
        m_qtLoaded = loadQtGermanTranslation(m_qtTranslator);
        if (m_qtLoaded)
            QCoreApplication::installTranslator(&m_qtTranslator);
        m_loaded = loadGermanTranslation(m_translator);
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~GermanTexts()
    {
        QCoreApplication::removeTranslator(&m_translator);
        QCoreApplication::removeTranslator(&m_qtTranslator);
    }
    bool loaded() const { return m_loaded; }
    bool qtLoaded() const { return m_qtLoaded; }

private:
    QTranslator m_qtTranslator;
    QTranslator m_translator;
    bool m_qtLoaded = false;
    bool m_loaded = false;
};

// Calls the handler with the modal box as soon as it is open.
void whenModalBoxOpens(std::function<void(QWidget *)> handler);

// Throws from its event handler, as an event handler of the program might.
class Thrower : public QObject
{
public:
    std::function<void()> toThrow;
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            toThrow();
        return QObject::event(event);
    }
};

// The Name of a top-level entry, or the label of another node.
QString entryName(const AddonStructure &s, const QModelIndex &node);

// Each top-level entry as "Name:" and its marks as the tree shows them: "grey" in the disabled
// text colour, "missing" and "twice" for the style's warning and information icons.
QStringList marksShown(QTreeView *tree);

// Entries (by Name) and other nodes (by label) whose rows the structure reported changed, one
// report per row; "<range>" for a report over several rows, "<reset>" for a reset.
class ChangeRecorder
{
public:
    explicit ChangeRecorder(AddonStructure &s)
    {
        QObject::connect(&s, &QAbstractItemModel::dataChanged, &m_context,
            [this, &s](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                rows << (topLeft == bottomRight ? entryName(s, topLeft) : "<range>");
            });
        QObject::connect(&s, &QAbstractItemModel::modelReset, &m_context,
            [this] { rows << QStringLiteral("<reset>"); });
    }
    QStringList rows;

private:
    QObject m_context;
};

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

#endif // FORM1HARNESS_H
