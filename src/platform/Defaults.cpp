/*
 * Stores typed values in an INI file through a QSettings object guarded by one mutex. Writes go
 * through setValue(), which escapes the key and wraps what is neither text nor bytes; reads go
 * through value(), which undoes the wrapping, and the typed getters then convert the returned copy
 * outside the lock. Opening a store first checks its file and moves a spoiled one aside. The
 * QSettings object can be replaced under the mutex, which sync() uses to recover from an error and
 * TestScope to redirect the shared store.
 */
#include "platform/Defaults.h"

#include "platform/Log.h"
#include "platform/TextValue.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace qm {

namespace {

// The wrapper of values that are neither text nor data: a one-entry map, which QSettings writes
// with its full type.
const QString kWrappedKey = QStringLiteral("qm.value");

// Escaping the percent sign itself keeps different keys apart: "a/b" becomes "a%2Fb", while a key
// that is literally "a%2Fb" becomes "a%252Fb".
QString escapedKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (QChar c : key) {
        switch (c.unicode()) {
        case u'%': out += QLatin1String("%25"); break;
        case u'/': out += QLatin1String("%2F"); break;
        case u'\\': out += QLatin1String("%5C"); break;
        default: out += c;
        }
    }
    return out;
}

bool usableKey(const QString &key)
{
    if (!key.isEmpty())
        return true;
    log("Defaults: an empty key is neither stored nor read");
    return false;
}

// The int 12 is stored as the map {"qm.value": 12}. A caller's map is wrapped as well, so even one
// that looks like the wrapper comes back whole: unwrapped() takes off a single layer.
QVariant stored(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return value;
    return QVariantMap{{kWrappedKey, value}};
}

// Anything but a map holding exactly the wrapper's one entry passes through unchanged, such as
// plain text.
QVariant unwrapped(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        if (map.size() == 1 && map.contains(kWrappedKey))
            return map.value(kWrappedKey);
    }
    return value;
}

// Bool counts as a number, so a stored true reads as 1 through the numeric getters. Types not
// listed here read as the getter's empty value.
bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

qint64 toInt64(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString)
        return longLongValue(value.toString());
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double d = value.toDouble();
        if (std::isnan(d))
            return 0;
        // The range is checked before the cast, because casting a double outside it is undefined.
        // The limit is 2^63, one more than the largest qint64, hence >= here. Within range the
        // cast drops the fraction: -2.9 gives -2.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return isNumber(value) ? value.toLongLong() : 0;
}

// Why the store's file cannot be trusted, or null when it can (or is not there). QSettings writes
// whole files (a temporary file renamed over the old one), every line ending in a line feed and
// never a NUL byte, so anything else was spoiled by someone else: a cut, garbage, a directory.
const char *damageOf(const QSettings &settings)
{
    const QFileInfo info(settings.fileName());
    // exists() follows links and so is false for a dangling one. Such a link is not treated as a
    // missing file; it fails the isFile() test below.
    if (!info.exists() && !info.isSymLink())
        return nullptr;
    if (!info.isFile())
        return "not a file";
    if (settings.status() == QSettings::FormatError)
        return "not readable as settings";
    QFile file(info.filePath());
    if (settings.status() == QSettings::AccessError || !file.open(QIODevice::ReadOnly))
        return "cannot be read";
    const QByteArray text = file.readAll();
    if (text.isEmpty())
        return "empty";
    if (text.contains('\0'))
        return "holds NUL bytes";
    if (!text.endsWith('\n'))
        return "cut short";
    // Each line QSettings writes is a section header or a key with its value.
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty() && !(line.startsWith('[') && line.endsWith(']')) && !line.contains('='))
            return "not settings";
    return nullptr;
}

// Opens the store; a spoiled file is renamed aside (".damaged-<time>", kept for the user or a
// support request) and the store starts empty, rather than reading what is left of it or failing
// every write over a directory.
std::unique_ptr<QSettings> openStore(const std::function<std::unique_ptr<QSettings>()> &make)
{
    std::unique_ptr<QSettings> settings = make();
    const char *damage = damageOf(*settings);
    if (!damage)
        return settings;
    const QString path = settings->fileName();
    // Released before the rename, so that this object no longer stands for the path being moved
    // and make() below opens it anew.
    settings.reset();
    const QString stem = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    // A second spoiled file within the same second gets "-2" after the time, the next "-3". The
    // link test catches dangling links, which exists() does not report.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(path, aside))
        log(QStringLiteral("Settings file %1 is %2: kept as %3; starting with default settings")
                .arg(path, QLatin1String(damage), aside));
    else
        log(QStringLiteral("Settings file %1 is %2 and cannot be moved aside to %3").arg(path, QLatin1String(damage), aside));
    // Also reached when the rename failed, so the caller gets a store object either way.
    return make();
}

} // namespace

// The static is built once, on the first call, even when threads race for it. Its address stays
// the same while a TestScope swaps the settings inside.
Defaults &Defaults::standard()
{
    static Defaults instance(openStore([] {
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmesh"),
                                           QStringLiteral("Quillmesh"));
    }));
    return instance;
}

Defaults::Defaults(const QString &filePath)
    : Defaults(openStore([&filePath] { return std::make_unique<QSettings>(filePath, QSettings::IniFormat); }))
{
}

Defaults::Defaults(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings)) {}

// Defined here because the header only declares QSettings, and deleting it through unique_ptr
// needs the full type.
Defaults::~Defaults() = default;

// Hands the previous object to the caller, who then owns it and decides when it is destroyed.
std::unique_ptr<QSettings> Defaults::swapSettings(std::unique_ptr<QSettings> settings)
{
    QMutexLocker lock(&m_mutex);
    std::swap(m_settings, settings);
    return settings;
}

QString Defaults::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

QVariant Defaults::value(const QString &key) const
{
    if (!usableKey(key))
        return QVariant();
    QMutexLocker lock(&m_mutex);
    return unwrapped(m_settings->value(escapedKey(key)));
}

QString Defaults::textValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.metaType().id() == QMetaType::QString)
        return v.toString();
    // Tested before isNumber(), which accepts Bool too: QVariant would turn the flag into "true"
    // rather than "1".
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return isNumber(v) ? v.toString() : QString();
}

bool Defaults::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.metaType().id() == QMetaType::QString)
        return qm::boolValue(v.toString());
    return isNumber(v) && v.toDouble() != 0;
}

int Defaults::intValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.metaType().id() == QMetaType::QString)
        return qm::intValue(v.toString());
    // Clamped rather than cut to 32 bits: a stored 3000000000 reads as 2147483647. Text has
    // already gone to the text parser above.
    return int(std::clamp<qint64>(toInt64(v), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 Defaults::int64Value(const QString &key) const { return toInt64(value(key)); }

double Defaults::doubleValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.metaType().id() == QMetaType::QString)
        return qm::doubleValue(v.toString());
    return isNumber(v) ? v.toDouble() : 0.0;
}

// No conversion here: a key holding text or a number reads as empty data.
QByteArray Defaults::dataValue(const QString &key) const
{
    const QVariant v = value(key);
    return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList Defaults::listValue(const QString &key) const
{
    const QVariant v = value(key);
    const int type = v.metaType().id();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList ? v.toList() : QVariantList();
}

QVariantMap Defaults::mapValue(const QString &key) const
{
    const QVariant v = value(key);
    return v.metaType().id() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

// The typed setters all end here, so key check, escaping and wrapping happen in one place. The
// mutex is not recursive, so nothing called under it may use this object's public methods.
void Defaults::setValue(const QString &key, const QVariant &value)
{
    if (!usableKey(key))
        return;
    QMutexLocker lock(&m_mutex);
    if (!value.isValid())
        m_settings->remove(escapedKey(key));
    else
        m_settings->setValue(escapedKey(key), stored(value));
}

void Defaults::setText(const QString &key, const QString &value) { setValue(key, QVariant(value)); }
void Defaults::setBool(const QString &key, bool value) { setValue(key, QVariant(value)); }
void Defaults::setInt(const QString &key, int value) { setValue(key, QVariant(value)); }
void Defaults::setInt64(const QString &key, qint64 value) { setValue(key, QVariant(value)); }
void Defaults::setDouble(const QString &key, double value) { setValue(key, QVariant(value)); }
void Defaults::setData(const QString &key, const QByteArray &value) { setValue(key, QVariant(value)); }
void Defaults::setList(const QString &key, const QVariantList &value) { setValue(key, QVariant(value)); }
void Defaults::setMap(const QString &key, const QVariantMap &value) { setValue(key, QVariant(value)); }

bool Defaults::contains(const QString &key) const
{
    if (!usableKey(key))
        return false;
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(escapedKey(key));
}

void Defaults::remove(const QString &key)
{
    if (!usableKey(key))
        return;
    QMutexLocker lock(&m_mutex);
    m_settings->remove(escapedKey(key));
}

bool Defaults::sync()
{
    QMutexLocker lock(&m_mutex);
    if (m_settings->status() != QSettings::NoError) {
        // QSettings keeps its first error for good: after a failed sync every later one would
        // report failure too. A fresh object for the same file, given every value the old one
        // holds (the unsaved ones included), tells whether this sync succeeds.
        auto fresh = std::make_unique<QSettings>(m_settings->fileName(), m_settings->format());
        const QStringList held = m_settings->allKeys();
        // Keys found in the file but not in the old object are dropped; otherwise a removal that
        // was never saved would be undone by the reload.
        for (const QString &key : fresh->allKeys())
            if (!held.contains(key))
                fresh->remove(key);
        // Keys and values are copied raw. allKeys() gives them already escaped and the values are
        // still wrapped, so going through setValue() of this class would turn "a%2Fb" into
        // "a%252Fb" and wrap twice.
        for (const QString &key : held)
            fresh->setValue(key, m_settings->value(key));
        m_settings = std::move(fresh);
    }
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    log(QStringLiteral("Defaults: cannot sync %1 (status %2)").arg(m_settings->fileName()).arg(int(m_settings->status())));
    return false;
}

// The directory is new and holds no file yet, so the settings are made directly, without
// openStore()'s check. If nobody has used standard() before, the call opens the user's store
// first, and that becomes m_previous.
Defaults::TestScope::TestScope() : m_directory(std::make_unique<QTemporaryDir>())
{
    auto settings = std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
    m_previous = standard().swapSettings(std::move(settings));
}

// The swap returns the temporary settings, which die at the end of this statement, while
// m_directory still exists; their last write thus has a place to go. Each scope restores what it
// found, so nested scopes must end in reverse order.
Defaults::TestScope::~TestScope()
{
    standard().swapSettings(std::move(m_previous));
}

QString Defaults::TestScope::filePath() const
{
    return m_directory->filePath(QStringLiteral("Quillmesh.ini"));
}

} // namespace qm
