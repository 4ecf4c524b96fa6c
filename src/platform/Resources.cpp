/*
 * Finds the resource root, builds checked file paths below it, and loads texts and translation
 * tables from there. An override wins over the remembered root, which wins over a fresh search.
 * The search result is remembered only once an application object exists, because the folder
 * beside the binary can't be looked up earlier.
 */
#include "platform/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTranslator>

#ifndef QM_SOURCE_RESOURCE_DIR
#define QM_SOURCE_RESOURCE_DIR ""
#endif

namespace qm {

namespace {

// Guards the two roots below.
QMutex g_rootMutex;
QString g_rootOverride;
QString g_defaultRoot; // found once there is an application: every image and text asks for it

// Accepts a single path component only: "UICSetVolume" passes, while "a/b", ".." and names with a
// null character do not.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0));
}

} // namespace

QString Resources::rootDirectory()
{
    {
        QMutexLocker lock(&g_rootMutex);
        if (!g_rootOverride.isEmpty())
            return g_rootOverride;
        if (!g_defaultRoot.isEmpty())
            return g_defaultRoot;
    }
    // The search runs without the lock, so two threads may both do it; each stores what it found.
    QString root;
    const QString env = qEnvironmentVariable("QM_RESOURCE_DIR");
    // A value that is not an existing directory is ignored and the search goes on.
    if (!env.isEmpty() && QFileInfo(env).isDir())
        root = env;
    const bool application = QCoreApplication::instance() != nullptr;
    if (root.isEmpty() && application) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/quillmesh"));
        if (QFileInfo(beside).isDir())
            root = QDir::cleanPath(beside);
    }
    if (root.isEmpty())
        root = QString::fromUtf8(QM_SOURCE_RESOURCE_DIR);
    // before the application is made, the folder beside it is not known yet
    if (application) {
        QMutexLocker lock(&g_rootMutex);
        g_defaultRoot = root;
    }
    return root;
}

void Resources::setRootDirectory(const QString &directory)
{
    QMutexLocker lock(&g_rootMutex);
    // The remembered root is kept, so clearing the override brings that one back without a new
    // search.
    g_rootOverride = directory;
}

QString Resources::path(const QString &folder, const QString &name, const QString &extension)
{
    if (!isPlainName(name) || (!folder.isEmpty() && folder.contains(QLatin1String(".."))))
        return QString();
    QString file = name;
    if (!extension.isEmpty())
        file += QLatin1Char('.') + extension;
    // Checked again because the extension may bring in a separator: "a" with extension "x/y" is
    // refused here.
    if (!isPlainName(file))
        return QString();
    QDir dir(rootDirectory());
    const QString full = dir.absoluteFilePath(folder.isEmpty() ? file : folder + QLatin1Char('/') + file);
    return QFileInfo(full).isFile() ? full : QString();
}

QString Resources::readText(const QString &folder, const QString &name, const QString &extension)
{
    const QString p = path(folder, name, extension);
    if (p.isEmpty())
        return QString();
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(f.readAll());
    // Keeps an empty file apart from a missing one, which gives a null text.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

bool Resources::installTranslations()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    QDir dir(rootDirectory() + QStringLiteral("/translations"));
    bool any = false;
    // Qt asks the translator installed last first, so where two tables share a key, the file later
    // in name order wins.
    for (const QString &file : dir.entryList({QStringLiteral("*.qm")}, QDir::Files, QDir::Name)) {
        // Owned by the application, which keeps an installed table alive; one that fails to load
        // is deleted at once.
        auto *translator = new QTranslator(app);
        if (translator->load(dir.absoluteFilePath(file))) {
            QCoreApplication::installTranslator(translator);
            any = true;
        } else {
            delete translator;
        }
    }
    return any;
}

QString localized(const char *key)
{
    return qtTrId(key);
}

QString localized(const QString &key)
{
    // Kept in a variable so that the bytes outlive the lookup.
    const QByteArray k = key.toUtf8();
    return qtTrId(k.constData());
}

} // namespace qm
