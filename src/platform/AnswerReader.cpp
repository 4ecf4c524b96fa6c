/*
 * Wraps pugixml nodes in small value types that hand out Qt strings. XmlDocument::parse() builds
 * the tree, root() is the way in, and each element reached from there carries a node pointer plus
 * a share of the document that owns the node. Names go to pugixml as UTF-8, and strings come back
 * through fromPugi(), which keeps "present but empty" apart from "missing".
 */
#include "platform/AnswerReader.h"

#include <pugixml.hpp>

namespace qm {

namespace {

// Entities stay as they stand (see the header); a text child that is only white space is kept
// when it is the element's only child, so "<name> </name>" reads " ".
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_ws_pcdata_single;

// Texts that are there read as "" (never null), so that a null text always means "missing".
QString fromPugi(const pugi::char_t *text)
{
    QString out = QString::fromUtf8(text);
    return out.isNull() ? QStringLiteral("") : out;
}

bool isText(const pugi::xml_node &node)
{
    // A CDATA section is a node of its own; without it part of a mixed text would be lost.
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

} // namespace

QString XmlElement::name() const
{
    return isNull() ? QString() : fromPugi(pugi::xml_node(m_node).name());
}

QString XmlElement::text() const
{
    if (isNull())
        return QString();
    const pugi::xml_node self(m_node);
    // Walk without recursion: answers may nest deeply.
    QByteArray utf8("");
    // Depth-first walk along child, sibling and parent links. For an element holding "x", a child
    // with "y" and then "z", it gives "xyz". Without children the node is null and the loop is
    // skipped.
    pugi::xml_node node = self.first_child();
    while (node && node != self) {
        if (isText(node))
            utf8 += node.value();
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // At the end of a branch, climbs to the nearest ancestor with a following sibling.
        // Stopping at self keeps the walk out of the element's own siblings.
        while (node != self && !node.next_sibling())
            node = node.parent();
        if (node != self)
            node = node.next_sibling();
    }
    return fromPugi(utf8.constData());
}

XmlElement XmlElement::firstChild(const QString &name) const
{
    if (isNull())
        return {};
    const QByteArray key = name.toUtf8();
    const pugi::xml_node child = pugi::xml_node(m_node).child(key.constData());
    // The node lives in the document's memory, so the share must travel with the pointer, or the
    // pointer would dangle once the document is released.
    return child ? XmlElement(m_document, child.internal_object()) : XmlElement();
}

QString XmlElement::childText(const QString &name) const
{
    const XmlElement child = firstChild(name);
    // Unlike firstChild(name).text(), which is null for a missing child.
    return child.isNull() ? QStringLiteral("") : child.text();
}

QString XmlElement::attribute(const QString &name) const
{
    if (isNull())
        return QString();
    const QByteArray key = name.toUtf8();
    const pugi::xml_attribute attr = pugi::xml_node(m_node).attribute(key.constData());
    if (!attr)
        return QString();
    return fromPugi(attr.value());
}

QList<XmlAttribute> XmlElement::attributes() const
{
    QList<XmlAttribute> out;
    if (isNull())
        return out;
    for (const pugi::xml_attribute &attr : pugi::xml_node(m_node).attributes())
        out.append({fromPugi(attr.name()), fromPugi(attr.value())});
    return out;
}

QList<XmlElement> XmlElement::children(const QString &name) const
{
    QList<XmlElement> out;
    if (isNull())
        return out;
    const QByteArray key = name.toUtf8();
    for (const pugi::xml_node &child : pugi::xml_node(m_node).children()) {
        // Text nodes are children too in pugixml and must not be handed out as elements.
        if (child.type() != pugi::node_element)
            continue;
        if (name.isEmpty() || key == child.name())
            out.append(XmlElement(m_document, child.internal_object()));
    }
    return out;
}

std::optional<XmlDocument> XmlDocument::parse(const QByteArray &data, QString *error)
{
    auto document = std::make_shared<pugi::xml_document>();
    // load_buffer() copies the bytes, so the tree does not depend on `data` afterwards.
    const pugi::xml_parse_result result =
        document->load_buffer(data.constData(), size_t(data.size()), kParseOptions, pugi::encoding_auto);
    QString reason;
    if (!result)
        reason = QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(result.description())).arg(result.offset);
    else if (!document->document_element())
        reason = QStringLiteral("no document element");
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    if (error)
        *error = QString();
    return XmlDocument(std::move(document));
}

std::optional<XmlDocument> XmlDocument::parse(const QString &text, QString *error)
{
    return parse(text.toUtf8(), error);
}

XmlElement XmlDocument::root() const
{
    const pugi::xml_node element = m_document->document_element();
    return element ? XmlElement(m_document, element.internal_object()) : XmlElement();
}

} // namespace qm
