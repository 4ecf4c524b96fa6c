#pragma once
// The user-defaults store: typed values by key in one INI file in the user's configuration folder
// (~/.config/Quillmesh/Quillmesh.ini), on QSettings.
//
// Keys are used exactly as given: "/" and "\" (which QSettings reads as group separators) and "%"
// are escaped before QSettings sees them, so "a/b", " spaced key " and "50%" stay single keys.
// Values keep their type through the file: texts and data are stored as QSettings writes them,
// every other value in a typed wrapper (QSettings would read numbers, flags and lists back as
// texts). Getters convert leniently between types, as the platform's store did: a text "12" reads
// as the int 12, the flag true as the text "1"; a missing key reads as the type's empty value
// (null text, false, 0, empty data, list or map, invalid QVariant).
//
// The file is written whole (QSettings writes a temporary file and renames it over the old one),
// so a crash leaves the old file or the new one. A file spoiled otherwise (cut short, garbage,
// NUL bytes, empty, not a file) is renamed aside to "<name>.damaged-<yyyyMMdd-HHmmss>" when the
// store opens, with a log line, and the store starts empty.
//
// One object may be used from any thread.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;
class QTemporaryDir;

namespace qm {

class Defaults
{
public:
    // The application's store.
    static Defaults &standard();

    // A store in the INI file at `filePath` (created on the first sync that has something to write).
    explicit Defaults(const QString &filePath);
    ~Defaults();
    Defaults(const Defaults &) = delete;
    Defaults &operator=(const Defaults &) = delete;

    QString filePath() const;

    QString textValue(const QString &key) const;
    bool boolValue(const QString &key) const;
    int intValue(const QString &key) const;
    qint64 int64Value(const QString &key) const;
    double doubleValue(const QString &key) const;
    QByteArray dataValue(const QString &key) const;
    QVariantList listValue(const QString &key) const;
    QVariantMap mapValue(const QString &key) const;
    // The value as it was stored; an invalid QVariant when missing.
    QVariant value(const QString &key) const;

    void setText(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, int value);
    void setInt64(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setData(const QString &key, const QByteArray &value);
    void setList(const QString &key, const QVariantList &value);
    void setMap(const QString &key, const QVariantMap &value);
    // An invalid QVariant removes the key.
    void setValue(const QString &key, const QVariant &value);

    bool contains(const QString &key) const;
    void remove(const QString &key);
    // Writes pending changes and reads changes made by others; false when the file cannot be
    // written or read.
    bool sync();

    // For the lifetime of a scope standard() reads and writes a fresh temporary file; the store
    // before it comes back afterwards. Scopes nest.
    class TestScope
    {
    public:
        TestScope();
        ~TestScope();
        TestScope(const TestScope &) = delete;
        TestScope &operator=(const TestScope &) = delete;
        QString filePath() const;

    private:
        std::unique_ptr<QTemporaryDir> m_directory;
        std::unique_ptr<QSettings> m_previous;
    };

private:
    explicit Defaults(std::unique_ptr<QSettings> settings);
    std::unique_ptr<QSettings> swapSettings(std::unique_ptr<QSettings> settings);

    // Guards m_settings: one QSettings object is not safe to share between threads unguarded.
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace qm
