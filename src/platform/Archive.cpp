/*
 * Turns trees of ArchiveValue into CBOR bytes and back. Writing goes from archivedData() through
 * the recursive toCbor(), which asks each object to encode its fields into a map and stores that
 * map under the class name. Reading goes from unarchive() through fromCbor(), which rebuilds the
 * fields first and then lets the registered factory make the object from a decoder. Both
 * directions share the depth limit and the class registry, so classes must be registered before
 * either runs. One failure anywhere in the tree drops the whole result.
 */
#include "platform/Archive.h"

#include "platform/ClassRegistry.h"
#include "platform/Log.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>

#include <limits>

namespace qm {

namespace {

// The root of every archive: {"$archiver": kArchiverName, "$version": 1, "$top": value}.
const QString kArchiverKey = QStringLiteral("$archiver");
const QString kVersionKey = QStringLiteral("$version");
const QString kTopKey = QStringLiteral("$top");
const QString kArchiverName = QStringLiteral("QuillmeshKeyedArchive");
// unarchive() accepts this number alone, so raising it makes archives already stored unreadable
// unless the check there is widened too.
constexpr qint64 kVersion = 1;
// An object is this tag over [class name, {fields}]; plain maps stay untagged.
constexpr QCborTag kObjectTag = QCborTag(0x514D4F42); // "QMOB"

ClassRegistry<Archivable, const ArchiveDecoder &> &registry()
{
    // Built on first use, so a class may register itself from a static initializer in another
    // source file, whatever the order of initialization.
    static ClassRegistry<Archivable, const ArchiveDecoder &> instance;
    return instance;
}

const ArchiveArray kEmptyArray;
const ArchiveMap kEmptyMap;

} // namespace

// ArchiveValue

ArchiveValue::ArchiveValue(std::shared_ptr<Archivable> object)
{
    // A null pointer leaves the value null, so a value of type Object always holds an object;
    // toCbor() dereferences it on that ground.
    if (object)
        m_value = std::move(object);
}

ArchiveValue::ArchiveValue(const ArchiveArray &array) : m_value(std::make_shared<const ArchiveArray>(array)) {}

ArchiveValue::ArchiveValue(const ArchiveMap &map) : m_value(std::make_shared<const ArchiveMap>(map)) {}

QString ArchiveValue::toText() const
{
    const auto *v = std::get_if<QString>(&m_value);
    return v ? *v : QString();
}

qint64 ArchiveValue::toInt() const
{
    // No conversion takes place: a double 2.5 or a flag reads as 0 here.
    const auto *v = std::get_if<qint64>(&m_value);
    return v ? *v : 0;
}

double ArchiveValue::toDouble() const
{
    if (const auto *v = std::get_if<double>(&m_value))
        return *v;
    // An integer 3 gives 3.0; any other type falls through toInt() to 0.0. Integers beyond 2^53
    // may be rounded.
    return double(toInt());
}

bool ArchiveValue::toBool() const
{
    const auto *v = std::get_if<bool>(&m_value);
    return v && *v;
}

QByteArray ArchiveValue::toData() const
{
    const auto *v = std::get_if<QByteArray>(&m_value);
    return v ? *v : QByteArray();
}

std::shared_ptr<Archivable> ArchiveValue::toObject() const
{
    const auto *v = std::get_if<std::shared_ptr<Archivable>>(&m_value);
    return v ? *v : nullptr;
}

ArchiveArray ArchiveValue::toArray() const
{
    const auto *v = std::get_if<std::shared_ptr<const ArchiveArray>>(&m_value);
    return v ? **v : kEmptyArray;
}

ArchiveMap ArchiveValue::toMap() const
{
    const auto *v = std::get_if<std::shared_ptr<const ArchiveMap>>(&m_value);
    return v ? **v : kEmptyMap;
}

bool ArchiveValue::operator==(const ArchiveValue &other) const
{
    // Type comes first, so an integer 1 and a double 1.0 are not equal. type() is the variant's
    // index, which ties the order of the enum to the order of the variant's alternatives.
    if (type() != other.type())
        return false;
    switch (type()) {
    // Arrays and maps are held by pointer, and comparing the variants would call two equal lists
    // different unless they shared one allocation. Their contents are compared instead, which
    // comes back to this operator for each pair of elements.
    case Type::Array: return toArray() == other.toArray();
    case Type::Map: return toMap() == other.toMap();
    default: return m_value == other.m_value;
    }
}

const char *ArchiveValue::typeName(Type type)
{
    switch (type) {
    case Type::Null: return "null";
    case Type::Text: return "text";
    case Type::Int: return "integer";
    case Type::Double: return "double";
    case Type::Bool: return "flag";
    case Type::Data: return "data";
    case Type::Object: return "object";
    case Type::Array: return "array";
    case Type::Map: return "map";
    }
    return "?";
}

// ArchiveEncoder

void ArchiveEncoder::encode(const QString &key, const ArchiveValue &value)
{
    m_fields.insert(key, value);
}

// ArchiveDecoder

void ArchiveDecoder::fail(const QString &reason) const
{
    // Later failures often follow from the first, so that one is kept. The error is mutable
    // because factories get the decoder as a const reference.
    if (!m_error)
        m_error = reason;
}

ArchiveValue ArchiveDecoder::typed(const QString &key, ArchiveValue::Type type) const
{
    const auto it = m_fields.constFind(key);
    // Absence is no failure: the null value returned here becomes the empty value of the type in
    // the calling decode method. This lets a class read archives written before it gained a field.
    if (it == m_fields.constEnd() || it->isNull())
        return {};
    // Doubles may have been written from integers.
    if (it->type() == type || (type == ArchiveValue::Type::Double && it->type() == ArchiveValue::Type::Int))
        return *it;
    // A text field "title" that holds the number 5 gives: field "title" is integer, not text.
    // Decoding goes on with an empty value, and fromCbor() checks for the failure once the factory
    // returns.
    fail(QStringLiteral("field \"%1\" is %2, not %3")
             .arg(key, QLatin1String(ArchiveValue::typeName(it->type())), QLatin1String(ArchiveValue::typeName(type))));
    return {};
}

QString ArchiveDecoder::decodeText(const QString &key) const { return typed(key, ArchiveValue::Type::Text).toText(); }

qint64 ArchiveDecoder::decodeInt64(const QString &key) const { return typed(key, ArchiveValue::Type::Int).toInt(); }

int ArchiveDecoder::decodeInt(const QString &key) const
{
    // A field of the wrong type comes back as 0 with the failure already recorded, and passes the
    // range check. 2147483647 is the largest value let through; 2147483648 fails.
    const qint64 value = decodeInt64(key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        fail(QStringLiteral("field \"%1\" is beyond the int range").arg(key));
        return 0;
    }
    return int(value);
}

double ArchiveDecoder::decodeDouble(const QString &key) const { return typed(key, ArchiveValue::Type::Double).toDouble(); }

bool ArchiveDecoder::decodeBool(const QString &key) const { return typed(key, ArchiveValue::Type::Bool).toBool(); }

QByteArray ArchiveDecoder::decodeData(const QString &key) const { return typed(key, ArchiveValue::Type::Data).toData(); }

ArchiveArray ArchiveDecoder::decodeArray(const QString &key) const { return typed(key, ArchiveValue::Type::Array).toArray(); }

ArchiveMap ArchiveDecoder::decodeMap(const QString &key) const { return typed(key, ArchiveValue::Type::Map).toMap(); }

std::shared_ptr<Archivable> ArchiveDecoder::decodeObject(const QString &key) const
{
    return typed(key, ArchiveValue::Type::Object).toObject();
}

// ArchiveRegistry

bool ArchiveRegistry::registerClass(const QString &name, Factory factory)
{
    return registry().add(name, std::move(factory));
}

bool ArchiveRegistry::isRegistered(const QString &name) { return registry().contains(name); }

std::shared_ptr<Archivable> ArchiveRegistry::create(const ArchiveDecoder &coder)
{
    return registry().createShared(coder.className(), coder);
}

// Archive

bool Archive::toCbor(const ArchiveValue &value, int depth, QCborValue &out)
{
    // The root is at depth 0, so depth 64 is still written. An object uses two levels, one for
    // itself and one for its field map: in a chain of objects held directly as fields, the 32nd
    // sits at depth 62 with its plain values at 64, and a 33rd is refused.
    if (depth > kMaximumDepth) {
        log(QStringLiteral("Archive: nesting deeper than %1 levels (a cycle?), not archived").arg(kMaximumDepth));
        return false;
    }
    switch (value.type()) {
    case ArchiveValue::Type::Null: out = QCborValue(nullptr); return true;
    case ArchiveValue::Type::Text: out = QCborValue(value.toText()); return true;
    case ArchiveValue::Type::Int: out = QCborValue(value.toInt()); return true;
    case ArchiveValue::Type::Double: out = QCborValue(value.toDouble()); return true;
    case ArchiveValue::Type::Bool: out = QCborValue(value.toBool()); return true;
    case ArchiveValue::Type::Data: out = QCborValue(value.toData()); return true;
    case ArchiveValue::Type::Array: {
        QCborArray array;
        for (const ArchiveValue &element : value.toArray()) {
            QCborValue item;
            // The inner call has already logged the reason; `out` is not assigned on a failure.
            if (!toCbor(element, depth + 1, item))
                return false;
            array.append(item);
        }
        out = array;
        return true;
    }
    case ArchiveValue::Type::Map: {
        QCborMap map;
        const ArchiveMap source = value.toMap();
        // The source map is sorted by key, so the order in which a class encodes its fields does
        // not affect the bytes.
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            QCborValue item;
            if (!toCbor(it.value(), depth + 1, item))
                return false;
            map.insert(it.key(), item);
        }
        out = map;
        return true;
    }
    case ArchiveValue::Type::Object: {
        // No record is kept of objects already written: one that is reachable twice is stored
        // twice and reads back as two separate objects. A cycle ends only at the depth limit.
        const std::shared_ptr<Archivable> object = value.toObject();
        const QString className = object->archiveClassName();
        // Refused on writing already, because fromCbor() could not read the record back.
        if (!ArchiveRegistry::isRegistered(className)) {
            log(QStringLiteral("Archive: class \"%1\" is not registered, not archived").arg(className));
            return false;
        }
        ArchiveMap fields;
        // The encoder keeps a reference to `fields`, so the map must outlive it and holds the
        // result once encode() returns.
        ArchiveEncoder coder(fields);
        object->encode(coder);
        QCborValue encodedFields;
        // Sending the fields through the map case applies the depth limit and the registry check
        // to nested objects as well.
        if (!toCbor(ArchiveValue(fields), depth + 1, encodedFields))
            return false;
        out = QCborValue(kObjectTag, QCborArray{className, encodedFields});
        return true;
    }
    }
    return false;
}

QByteArray Archive::archivedData(const ArchiveValue &root)
{
    QCborValue top;
    // Empty bytes are a clear sign of failure, since even a null root yields a map with three
    // entries.
    if (!toCbor(root, 0, top))
        return QByteArray();
    QCborMap archive;
    archive.insert(kArchiverKey, kArchiverName);
    archive.insert(kVersionKey, kVersion);
    archive.insert(kTopKey, top);
    return QCborValue(archive).toCbor();
}

bool Archive::fromCbor(const QCborValue &cbor, int depth, ArchiveValue &out, QString &error)
{
    // The same limit and the same counting as in toCbor(), so whatever could be written is not
    // refused here for its depth.
    if (depth > kMaximumDepth) {
        error = QStringLiteral("nesting deeper than %1 levels").arg(kMaximumDepth);
        return false;
    }
    switch (cbor.type()) {
    case QCborValue::Null: out = ArchiveValue(); return true;
    case QCborValue::String: {
        // Null texts were written as CBOR null; a text here is there, even when empty.
        const QString text = cbor.toString();
        out = ArchiveValue(text.isNull() ? QStringLiteral("") : text);
        return true;
    }
    case QCborValue::Integer: out = ArchiveValue(cbor.toInteger()); return true;
    case QCborValue::Double: out = ArchiveValue(cbor.toDouble()); return true;
    case QCborValue::False:
    case QCborValue::True: out = ArchiveValue(cbor.toBool()); return true;
    case QCborValue::ByteArray: out = ArchiveValue(cbor.toByteArray()); return true;
    case QCborValue::Array: {
        ArchiveArray array;
        const QCborArray source = cbor.toArray();
        array.reserve(source.size());
        for (const QCborValue &element : source) {
            ArchiveValue item;
            if (!fromCbor(element, depth + 1, item, error))
                return false;
            array.append(item);
        }
        out = ArchiveValue(array);
        return true;
    }
    case QCborValue::Map: {
        ArchiveMap map;
        const QCborMap source = cbor.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            // CBOR allows keys of any type, but ArchiveMap is keyed by text. If a key occurs
            // twice, the later value replaces the earlier.
            if (!it.key().isString()) {
                error = QStringLiteral("map key that is not text");
                return false;
            }
            ArchiveValue item;
            if (!fromCbor(it.value(), depth + 1, item, error))
                return false;
            map.insert(it.key().toString(), item);
        }
        out = ArchiveValue(map);
        return true;
    }
    case QCborValue::Tag: {
        const QCborValue body = cbor.taggedValue();
        const QCborArray parts = body.toArray();
        // Checks the exact shape that toCbor() writes: the tag over an array of a class name and a
        // field map. A body that is no array gives empty `parts`, and the size test stops before
        // its elements are used.
        if (cbor.tag() != kObjectTag || !body.isArray() || parts.size() != 2 || !parts.at(0).isString()
            || !parts.at(1).isMap()) {
            error = QStringLiteral("damaged object record");
            return false;
        }
        const QString className = parts.at(0).toString();
        // Looked up before the fields are decoded, so an unknown class costs no further work and
        // gets an error text of its own.
        if (!ArchiveRegistry::isRegistered(className)) {
            error = QStringLiteral("unknown class \"%1\"").arg(className);
            return false;
        }
        ArchiveValue fields;
        // Objects inside the fields are complete after this call, so a factory gets its members
        // ready built.
        if (!fromCbor(parts.at(1), depth + 1, fields, error))
            return false;
        ArchiveDecoder coder(className, fields.toMap());
        std::shared_ptr<Archivable> object = ArchiveRegistry::create(coder);
        // Both tests are needed. A factory may return an object although a field had the wrong
        // type, which only the decoder knows; or it may return null without giving a reason, which
        // the fallback text covers.
        if (coder.failed() || !object) {
            error = QStringLiteral("class \"%1\" refused its fields: %2")
                        .arg(className, coder.error().value_or(QStringLiteral("no reason given")));
            return false;
        }
        out = ArchiveValue(std::move(object));
        return true;
    }
    default:
        // CBOR's undefined value ends here too; only null stands for an absent value.
        error = QStringLiteral("value of unsupported CBOR type %1").arg(int(cbor.type()));
        return false;
    }
}

ArchiveValue Archive::unarchive(const QByteArray &data, std::optional<QString> &error)
{
    error.reset();
    QString reason;
    ArchiveValue root;
    QCborStreamReader reader(data);
    // Going through a reader keeps the error and the offset, which the next two checks use.
    const QCborValue archive = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError) {
        reason = QStringLiteral("damaged data (%1 at offset %2)").arg(reader.lastError().toString()).arg(reader.currentOffset());
    } else if (reader.currentOffset() != data.size()) {
        // The reader stops after one complete value, so data that continues past it is refused
        // rather than silently cut.
        reason = QStringLiteral("damaged data (%1 bytes after the archive)").arg(data.size() - reader.currentOffset());
    } else if (!archive.isMap() || archive.toMap().value(kArchiverKey).toString() != kArchiverName
               || !archive.toMap().contains(kTopKey)) {
        // The root key is tested for presence, not for its value, because an archived null root is
        // valid.
        reason = QStringLiteral("not a keyed archive");
    } else if (const QCborValue version = archive.toMap().value(kVersionKey); !version.isInteger()) {
        // Read as an integer, a floating-point version (NaN, 1e300) would be converted out of range.
        reason = QStringLiteral("archive version is not an integer");
    } else if (version.toInteger() != kVersion) {
        // Tested before the tree is decoded, so no factory runs on a layout this code does not
        // know.
        reason = QStringLiteral("archive version %1 is not known").arg(version.toInteger());
    } else if (!fromCbor(archive.toMap().value(kTopKey), 0, root, reason)) {
        // reason set
    }
    // An empty reason is the only sign of success, so each path in fromCbor() that returns false
    // has to set its error text.
    if (reason.isEmpty())
        return root;
    log(QStringLiteral("Archive: cannot unarchive: ") + reason);
    error = reason;
    return ArchiveValue();
}

} // namespace qm
