#pragma once
// Keyed archiving of object trees (the stored playlists, dragged music items) as CBOR.
//
// An archivable class names itself, writes its fields by key, and is registered under that name:
//
//   class ZQMusicItem : public qm::Archivable {
//       QString archiveClassName() const override { return QStringLiteral("ZQMusicItem"); }
//       void encode(qm::ArchiveEncoder &coder) const override { coder.encode("title", m_title); }
//       bool decode(const qm::ArchiveDecoder &coder) { m_title = coder.decodeText("title"); return true; }
//   };
//   qm::ArchiveRegistry::registerClass<ZQMusicItem>("ZQMusicItem");
//
//   QByteArray data = qm::Archive::archivedData(qm::ArchiveArray{item1, item2});
//   std::optional<QString> error;
//   qm::ArchiveValue root = qm::Archive::unarchive(data, error);
//
// Reading an archive builds only classes of the registry. An unknown class name, a field of the
// wrong type, a class that refuses its fields, truncated or damaged data and absurd nesting all
// make the whole unarchive fail with an error text and a log line; nothing throws.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

class QCborMap;
class QCborValue;

namespace qm {

class Archivable;
class ArchiveDecoder;
class ArchiveValue;

using ArchiveArray = QList<ArchiveValue>;
using ArchiveMap = QMap<QString, ArchiveValue>;

// One archived value: null, text, integer, double, flag, bytes, object, array or map of values.
class ArchiveValue
{
public:
    enum class Type { Null, Text, Int, Double, Bool, Data, Object, Array, Map };

    ArchiveValue() = default;
    // A null text is a null value, so that null and empty texts stay apart through an archive.
    ArchiveValue(const QString &text)
    {
        if (!text.isNull())
            m_value = text;
    }
    ArchiveValue(const char *text) : m_value(QString::fromUtf8(text)) {}
    ArchiveValue(int number) : m_value(qint64(number)) {}
    ArchiveValue(qint64 number) : m_value(number) {}
    ArchiveValue(double number) : m_value(number) {}
    ArchiveValue(bool flag) : m_value(flag) {}
    ArchiveValue(const QByteArray &data) : m_value(data) {}
    // A null pointer gives a null value. Archiving only reads the objects it is given.
    ArchiveValue(std::shared_ptr<Archivable> object);
    template <typename T, typename = std::enable_if_t<std::is_base_of_v<Archivable, T>>>
    ArchiveValue(const std::shared_ptr<T> &object)
        : ArchiveValue(std::const_pointer_cast<Archivable>(std::shared_ptr<const Archivable>(object))) {}
    ArchiveValue(const ArchiveArray &array);
    ArchiveValue(const ArchiveMap &map);
    // An array of objects.
    template <typename T, typename = std::enable_if_t<std::is_base_of_v<Archivable, T>>>
    ArchiveValue(const QList<std::shared_ptr<T>> &objects) : ArchiveValue(toArray(objects)) {}

    Type type() const { return Type(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }

    // The value when it has that type, else the type's empty value (null text, 0, false, nullptr…).
    QString toText() const;
    qint64 toInt() const;
    double toDouble() const; // integers too
    bool toBool() const;
    QByteArray toData() const;
    std::shared_ptr<Archivable> toObject() const;
    template <typename T>
    std::shared_ptr<T> toObject() const { return std::dynamic_pointer_cast<T>(toObject()); }
    ArchiveArray toArray() const;
    ArchiveMap toMap() const;

    // Equal types and values; objects compare by identity.
    bool operator==(const ArchiveValue &other) const;

    static const char *typeName(Type type);

private:
    template <typename T>
    static ArchiveArray toArray(const QList<std::shared_ptr<T>> &objects)
    {
        ArchiveArray array;
        array.reserve(objects.size());
        for (const auto &object : objects)
            array.append(ArchiveValue(object));
        return array;
    }

    // Arrays and maps sit behind a pointer (they hold values themselves); they are never changed
    // once built, so copies share them.
    std::variant<std::monostate, QString, qint64, double, bool, QByteArray, std::shared_ptr<Archivable>,
                 std::shared_ptr<const ArchiveArray>, std::shared_ptr<const ArchiveMap>>
        m_value;
};

// Writes one object's fields. A later field of the same key replaces the earlier.
class ArchiveEncoder
{
public:
    void encode(const QString &key, const ArchiveValue &value);
    void encode(const QString &key, const QString &text) { encode(key, ArchiveValue(text)); }
    void encode(const QString &key, const char *text) { encode(key, ArchiveValue(text)); }
    void encode(const QString &key, int number) { encode(key, ArchiveValue(number)); }
    void encode(const QString &key, qint64 number) { encode(key, ArchiveValue(number)); }
    void encode(const QString &key, double number) { encode(key, ArchiveValue(number)); }
    void encode(const QString &key, bool flag) { encode(key, ArchiveValue(flag)); }
    void encode(const QString &key, const QByteArray &data) { encode(key, ArchiveValue(data)); }
    void encode(const QString &key, const ArchiveArray &array) { encode(key, ArchiveValue(array)); }
    void encode(const QString &key, const ArchiveMap &map) { encode(key, ArchiveValue(map)); }
    template <typename T, typename = std::enable_if_t<std::is_base_of_v<Archivable, T>>>
    void encode(const QString &key, const std::shared_ptr<T> &object) { encode(key, ArchiveValue(object)); }
    template <typename T, typename = std::enable_if_t<std::is_base_of_v<Archivable, T>>>
    void encode(const QString &key, const QList<std::shared_ptr<T>> &objects) { encode(key, ArchiveValue(objects)); }

private:
    friend class Archive;
    explicit ArchiveEncoder(ArchiveMap &fields) : m_fields(fields) {}
    ArchiveMap &m_fields;
};

// Reads one object's fields. A missing field (or a null one) reads as the type's empty value. A
// field of another type also reads so, and marks the decoder failed, which fails the unarchive.
class ArchiveDecoder
{
public:
    explicit ArchiveDecoder(const QString &className, ArchiveMap fields)
        : m_className(className), m_fields(std::move(fields)) {}

    const QString &className() const { return m_className; }
    bool contains(const QString &key) const { return m_fields.contains(key); }
    ArchiveValue value(const QString &key) const { return m_fields.value(key); }

    QString decodeText(const QString &key) const;
    qint64 decodeInt64(const QString &key) const;
    // Integers beyond the int range fail like a wrong type.
    int decodeInt(const QString &key) const;
    double decodeDouble(const QString &key) const;
    bool decodeBool(const QString &key) const;
    QByteArray decodeData(const QString &key) const;
    ArchiveArray decodeArray(const QString &key) const;
    ArchiveMap decodeMap(const QString &key) const;
    std::shared_ptr<Archivable> decodeObject(const QString &key) const;
    // nullptr when missing; an object of another class fails.
    template <typename T>
    std::shared_ptr<T> decodeObject(const QString &key) const
    {
        const auto object = decodeObject(key);
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed)
            fail(QStringLiteral("field \"%1\" holds an object of another class").arg(key));
        return typed;
    }
    // An array whose elements are all objects of T (an empty list when missing).
    template <typename T>
    QList<std::shared_ptr<T>> decodeObjects(const QString &key) const
    {
        QList<std::shared_ptr<T>> out;
        for (const ArchiveValue &element : decodeArray(key)) {
            auto typed = element.toObject<T>();
            if (!typed) {
                fail(QStringLiteral("field \"%1\" holds an element that is not an object of the class").arg(key));
                return {};
            }
            out.append(std::move(typed));
        }
        return out;
    }

    // Marks the decoding failed (a class may refuse fields it cannot use); the first reason stays.
    void fail(const QString &reason) const;
    bool failed() const { return m_error.has_value(); }
    const std::optional<QString> &error() const { return m_error; }

private:
    ArchiveValue typed(const QString &key, ArchiveValue::Type type) const;

    QString m_className;
    ArchiveMap m_fields;
    mutable std::optional<QString> m_error;
};

class Archivable
{
public:
    virtual ~Archivable() = default;
    // The name the class is registered under.
    virtual QString archiveClassName() const = 0;
    virtual void encode(ArchiveEncoder &coder) const = 0;
};

// The closed table of classes an archive may name.
class ArchiveRegistry
{
public:
    // Builds an object from its fields; nullptr (or a failed decoder) refuses them.
    using Factory = std::function<std::unique_ptr<Archivable>(const ArchiveDecoder &)>;

    static bool registerClass(const QString &name, Factory factory);
    // T is default-constructible and has `bool decode(const ArchiveDecoder &)`.
    template <typename T>
    static bool registerClass(const QString &name)
    {
        static_assert(std::is_base_of_v<Archivable, T>, "archivable classes derive from qm::Archivable");
        return registerClass(name, [](const ArchiveDecoder &coder) -> std::unique_ptr<Archivable> {
            auto object = std::make_unique<T>();
            if (!object->decode(coder))
                return nullptr;
            return object;
        });
    }
    static bool isRegistered(const QString &name);
    // The object of the decoder's class built from its fields; nullptr for an unknown class.
    static std::shared_ptr<Archivable> create(const ArchiveDecoder &coder);
};

class Archive
{
public:
    // Nesting deeper than this (objects, arrays and maps) is refused both ways.
    static constexpr int kMaximumDepth = 64;

    // The archive of `root`; empty when it cannot be archived (nesting too deep, e.g. a cycle).
    static QByteArray archivedData(const ArchiveValue &root);
    // The root value of an archive; a null value with `error` set when the data is not a sound
    // archive of registered classes. `error` is cleared on success.
    static ArchiveValue unarchive(const QByteArray &data, std::optional<QString> &error);

private:
    static bool toCbor(const ArchiveValue &value, int depth, QCborValue &out);
    static bool fromCbor(const QCborValue &cbor, int depth, ArchiveValue &out, QString &error);
};

} // namespace qm
