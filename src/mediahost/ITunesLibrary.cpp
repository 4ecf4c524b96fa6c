/*
 * Streams an XML property list once from front to back and turns each value under the root
 * dictionary's "Tracks" key into a variant map. The path overload only opens the file; the device
 * overload finds the root dictionary and hands each track to readValue, which calls readDict or
 * itself for nested containers. They share one reader, and each must leave it at the end of the
 * element it was given, because the loops find the next sibling from there.
 */
#include "mediahost/ITunesLibrary.h"

#include "platform/Log.h"

#include <QFile>
#include <QXmlStreamReader>

namespace qm::mediahost {

namespace {

// Deeper nesting than any library has is refused, so a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 32;

QVariant readValue(QXmlStreamReader &xml, int depth);

QVariantMap readDict(QXmlStreamReader &xml, int depth)
{
    QVariantMap out;
    QString key;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
            continue;
        }
        // A repeated key replaces the earlier value, as insert overwrites.
        out.insert(key, readValue(xml, depth + 1));
    }
    return out;
}

// Reads the value element the reader stands on, up to its end.
QVariant readValue(QXmlStreamReader &xml, int depth)
{
    if (depth > kMaxDepth) {
        // The raised error makes readNextStartElement return false in every enclosing loop, so the
        // whole parse unwinds from here. Tracks start at depth 1, so depth 32 is still read and 33
        // is refused.
        xml.raiseError(QStringLiteral("nested too deep"));
        return {};
    }
    const QStringView name = xml.name();
    if (name == QLatin1String("dict"))
        return readDict(xml, depth);
    if (name == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement())
            list.append(readValue(xml, depth + 1));
        return list;
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        // The element's name is the value, but its end must still be consumed: otherwise the
        // caller's loop would take this end tag for its own and stop early.
        xml.skipCurrentElement();
        return value;
    }
    const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
    if (name == QLatin1String("integer"))
        return text.trimmed().toLongLong();
    if (name == QLatin1String("real"))
        return text.trimmed().toDouble();
    if (name == QLatin1String("data"))
        return QByteArray::fromBase64(text.toLatin1());
    return text;
}

} // namespace

QList<QVariantMap> readITunesTracks(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qm::logf("[Engine] cannot read the iTunes library %s", qPrintable(path));
        return {};
    }
    return readITunesTracks(&file, path);
}

QList<QVariantMap> readITunesTracks(QIODevice *device, const QString &name)
{
    QList<QVariantMap> tracks;
    QXmlStreamReader xml(device);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") || !xml.readNextStartElement() ||
        xml.name() != QLatin1String("dict"))
        return tracks;
    QString key;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
        } else if (key == QLatin1String("Tracks") && xml.name() == QLatin1String("dict")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("key")) {
                    // The key before each track is dropped; the list keeps only the order.
                    xml.skipCurrentElement();
                    continue;
                }
                const QVariant value = readValue(xml, 1);
                tracks.append(value.toMap());
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        qm::logf("[Engine] iTunes library %s: %s at line %lld", qPrintable(name), qPrintable(xml.errorString()),
                 static_cast<long long>(xml.lineNumber()));
        // What was read before the error stays usable.
    }
    return tracks;
}

} // namespace qm::mediahost
