#pragma once
// A small read-only XML DOM for the speakers' answers and events, on pugixml.
//
// Entity references are kept as they stand in texts and attribute values: the answers carry HTML
// named entities such as &eacute; that XML does not define, and the model unescapes only the texts
// it names (qm::htmlUnescape). Elements share ownership of their document, so a handler may keep
// them past the parse, also on another thread (the document is never changed after parsing).

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace pugi {
class xml_document;
struct xml_node_struct;
} // namespace pugi

namespace qm {

struct XmlAttribute
{
    QString name;
    QString value;
    bool operator==(const XmlAttribute &) const = default;
};

class XmlElement
{
public:
    // A null element: every query on it answers null, empty or "".
    XmlElement() = default;

    bool isNull() const { return m_node == nullptr; }
    QString name() const;
    // The text inside the element (of all its descendants, in document order), as it stands.
    QString text() const;
    // The first child element named `name`; a null element when there is none.
    XmlElement firstChild(const QString &name) const;
    // The text of the first child element named `name`; "" (empty, not null) when there is none.
    QString childText(const QString &name) const;
    // The value of attribute `name`; a null text when the element has no such attribute.
    QString attribute(const QString &name) const;
    // The element's attributes in document order.
    QList<XmlAttribute> attributes() const;
    // The child elements named `name` in document order; every child element when `name` is empty.
    QList<XmlElement> children(const QString &name = QString()) const;

private:
    friend class XmlDocument;
    XmlElement(std::shared_ptr<const pugi::xml_document> document, pugi::xml_node_struct *node)
        : m_document(std::move(document)), m_node(node) {}

    std::shared_ptr<const pugi::xml_document> m_document;
    pugi::xml_node_struct *m_node = nullptr;
};

class XmlDocument
{
public:
    // The parsed document, or nothing (and `error`, when given, says why) for input that is not
    // well-formed XML or holds no element.
    static std::optional<XmlDocument> parse(const QByteArray &data, QString *error = nullptr);
    static std::optional<XmlDocument> parse(const QString &text, QString *error = nullptr);

    // The document element ("UIC" or "CPM" for an answer).
    XmlElement root() const;

private:
    explicit XmlDocument(std::shared_ptr<const pugi::xml_document> document) : m_document(std::move(document)) {}
    std::shared_ptr<const pugi::xml_document> m_document;
};

} // namespace qm
