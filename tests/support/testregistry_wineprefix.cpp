// The test registry as a Wine prefix: user.reg and system.reg written whole on every change.
#include "testregistry.h"

#include "filebytes.h"
#include "wine/winesystem.h"

#include <QDir>
#include <QFile>
#include <QMap>

// The maps are the master copy and the .reg files are output only: a setter changes its map, then
// calls write() for that root.
struct TestRegistry::Private
{
    QTemporaryDir prefix;
    QByteArray previousPrefix;
    bool hadPrefix = false;
    // Per root: key path -> the value lines of that key.
    QMap<QString, QStringList> keys[2];

    void write(platform::RootKey root) const;
};

namespace {

QString escaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // A backslash or quote gets a backslash before it, so the key Software\X is written as
        // Software\\X. Control and non-ASCII characters become \x and four hex digits, as in
        // \x00fc for U+00FC; the fixed width keeps a following digit or letter apart from the
        // code.
        if (c == u'\\' || c == u'"')
            out += u'\\' + QString(c);
        else if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

int slot(platform::RootKey root)
{
    return root == platform::RootKey::CurrentUser ? 0 : 1;
}

} // namespace

void TestRegistry::Private::write(platform::RootKey root) const
{
    const bool user = root == platform::RootKey::CurrentUser;
    // The header names the root that the key paths below are relative to, which differs between
    // the two files.
    QString text = QStringLiteral("WINE REGISTRY Version 2\n;; All keys relative to ")
        + (user ? QStringLiteral("\\\\User\\\\S-1-5-21-0-0-0-1000") : QStringLiteral("\\\\Machine"))
        + QStringLiteral("\n\n#arch=win64\n\n");
    const auto &map = keys[slot(root)];
    for (auto key = map.begin(); key != map.end(); ++key) {
        text += u'[' + escaped(key.key()) + QStringLiteral("] 1797311591\n");
        for (const QString &line : key.value())
            text += line + u'\n';
        text += u'\n';
    }
    // Keys, names and texts have all passed through escaped(), so the text is pure ASCII and
    // toLatin1() loses nothing.
    writeBytes(prefix.filePath(user ? QStringLiteral("user.reg") : QStringLiteral("system.reg")),
        text.toLatin1());
}

TestRegistry::TestRegistry()
    : d(std::make_unique<Private>())
{
    QDir(d->prefix.path()).mkpath(QStringLiteral("drive_c"));
    // Whether the variable was set is kept apart from its value, since qgetenv() gives empty bytes
    // for an unset variable as well as for an empty one.
    d->hadPrefix = qEnvironmentVariableIsSet("WINEPREFIX");
    d->previousPrefix = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", QFile::encodeName(d->prefix.path()));
    // Both files are written at once, so that the prefix has them even if the test adds no key.
    d->write(platform::RootKey::CurrentUser);
    d->write(platform::RootKey::LocalMachine);
}

TestRegistry::~TestRegistry()
{
    if (d->hadPrefix)
        qputenv("WINEPREFIX", d->previousPrefix);
    else
        qunsetenv("WINEPREFIX");
}

bool TestRegistry::isValid() const
{
    return d->prefix.isValid();
}

void TestRegistry::createKey(platform::RootKey root, const QString &keyPath)
{
    // The bare lookup inserts the key with no values if it is new, and leaves the lines of an
    // existing key as they are.
    d->keys[slot(root)][keyPath];
    d->write(root);
}

void TestRegistry::setString(
    platform::RootKey root, const QString &keyPath, const QString &name, const QString &value)
{
    d->keys[slot(root)][keyPath] << u'"' + escaped(name) + QStringLiteral("\"=\"") + escaped(value)
            + u'"';
    d->write(root);
}

void TestRegistry::setDword(
    platform::RootKey root, const QString &keyPath, const QString &name, quint32 value)
{
    // Eight hex digits padded with zeros: 1033 is written as dword:00000409.
    d->keys[slot(root)][keyPath] << u'"' + escaped(name) + QStringLiteral("\"=dword:")
            + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
    d->write(root);
}

std::unique_ptr<platform::System> TestRegistry::system()
{
    return platform::createSystem();
}

QString TestRegistry::driveC() const
{
    return d->prefix.filePath(QStringLiteral("drive_c"));
}

QString TestRegistry::windowsPath(const QString &onDriveC) const
{
    return QStringLiteral("C:\\") + QString(onDriveC).replace(u'/', u'\\');
}

QString TestRegistry::localPath(const QString &onDriveC) const
{
    return driveC() + u'/' + onDriveC;
}
