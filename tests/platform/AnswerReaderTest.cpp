/*
 * Checks the XML reader. Parsing gives a document or, for malformed input, nothing and an error
 * text; elements are then reached from the document's root by name or in order. Much of what is
 * checked is the difference between null and empty, since callers can tell a missing attribute
 * from an empty one that way. Elements share ownership of their document, and the helper below
 * relies on this.
 */
#include "platform/AnswerReader.h"

#include <gtest/gtest.h>

using qm::XmlDocument;
using qm::XmlElement;

namespace {

// The document is local, so the returned element must keep it alive. EXPECT is used because ASSERT
// works only in functions returning void, and a failed parse gives a null element so that an empty
// optional is never dereferenced.
XmlElement rootOf(const char *xml)
{
    QString error;
    const auto doc = XmlDocument::parse(QByteArray(xml), &error);
    EXPECT_TRUE(doc.has_value()) << error.toStdString();
    return doc ? doc->root() : XmlElement();
}

} // namespace

TEST(AnswerReader, KeepsEntityTextAsItStands)
{
    const XmlElement r = rootOf("<r><t>a &amp; b &eacute;</t><u a=\"x &amp; y\"/></r>");
    EXPECT_EQ(r.name(), QStringLiteral("r"));
    // References are not decoded, so "&amp;" stays five characters long. "&eacute;" is not among
    // XML's predefined entities, yet it does not make the parse fail.
    EXPECT_EQ(r.childText(QStringLiteral("t")), QStringLiteral("a &amp; b &eacute;"));
    EXPECT_EQ(r.firstChild(QStringLiteral("u")).attribute(QStringLiteral("a")), QStringLiteral("x &amp; y"));
}

TEST(AnswerReader, ReadsAnAnswer)
{
    const XmlElement root = rootOf(R"(<?xml version="1.0" encoding="UTF-8"?>
<UIC>
  <method>VolumeLevel</method>
  <version>1.0</version>
  <speakerip>127.0.0.1</speakerip>
  <user_identifier>public</user_identifier>
  <response result="ok" extra="">
    <volume>12</volume>
    <item id="1"/><other/><item id="2"/><item id="3"><![CDATA[x < y]]></item>
    <empty></empty><space> </space>
  </response>
</UIC>)");
    EXPECT_EQ(root.name(), QStringLiteral("UIC"));
    EXPECT_EQ(root.childText(QStringLiteral("method")), QStringLiteral("VolumeLevel"));

    const XmlElement response = root.firstChild(QStringLiteral("response"));
    ASSERT_FALSE(response.isNull());
    EXPECT_EQ(response.attribute(QStringLiteral("result")), QStringLiteral("ok"));
    // Attributes keep their order in the document, and one with an empty value is still listed.
    EXPECT_EQ(response.attributes(), (QList<qm::XmlAttribute>{{QStringLiteral("result"), QStringLiteral("ok")},
                                                              {QStringLiteral("extra"), QStringLiteral("")}}));
    EXPECT_FALSE(response.attribute(QStringLiteral("extra")).isNull());
    EXPECT_TRUE(response.attribute(QStringLiteral("missing")).isNull());

    // Missing children: "" (not null) for a text, a null element that answers nothing.
    const QString missing = response.childText(QStringLiteral("nothing"));
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_FALSE(missing.isNull());
    const XmlElement none = response.firstChild(QStringLiteral("nothing"));
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.attribute(QStringLiteral("x")).isNull());
    EXPECT_TRUE(none.children().isEmpty());
    EXPECT_TRUE(none.firstChild(QStringLiteral("x")).isNull());
    EXPECT_FALSE(response.childText(QStringLiteral("empty")).isNull());
    EXPECT_EQ(response.childText(QStringLiteral("empty")), QStringLiteral(""));
    // Text made only of spaces is kept, not trimmed away.
    EXPECT_EQ(response.childText(QStringLiteral("space")), QStringLiteral(" "));

    QStringList ids;
    // Elements with other names in between are skipped, and the order is kept.
    for (const XmlElement &item : response.children(QStringLiteral("item")))
        ids << item.attribute(QStringLiteral("id"));
    EXPECT_EQ(ids, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // CDATA is taken literally, so the "<" inside it is plain text.
    EXPECT_EQ(response.children(QStringLiteral("item")).last().text(), QStringLiteral("x < y"));

    QStringList names;
    for (const XmlElement &child : response.children())
        names << child.name();
    // The line breaks between the elements do not appear as children.
    EXPECT_EQ(names.join(u','), QStringLiteral("volume,item,other,item,item,empty,space"));
}

TEST(AnswerReader, TextGathersNestedText)
{
    // Text is gathered in document order, so "four" comes after everything nested in b.
    EXPECT_EQ(rootOf("<a>one<b>two<c>three</c></b>four</a>").text(), QStringLiteral("onetwothreefour"));
}

TEST(AnswerReader, ElementsKeepTheirDocumentAlive)
{
    XmlElement kept;
    {
        // The inner block destroys doc before kept is read, so the element alone has to hold the
        // document.
        auto doc = XmlDocument::parse(QStringLiteral("<r><t n=\"v\">text é</t></r>"));
        ASSERT_TRUE(doc);
        kept = doc->root().firstChild(QStringLiteral("t"));
    }
    EXPECT_EQ(kept.text(), QStringLiteral("text é"));
    EXPECT_EQ(kept.attribute(QStringLiteral("n")), QStringLiteral("v"));
}

TEST(AnswerReader, MalformedInputGivesAnErrorAndNoDocument)
{
    // Covers input without any element, tags left open or closed in the wrong order, an unfinished
    // attribute and a declaration with no root.
    const char *inputs[] = {
        "", "   ", "not xml", "<r>", "<r><t></r>", "<r a=\"1></r>", "<r></s>", "<?xml version=\"1.0\"?>",
        "<r>\x01</r", "<<>>",
    };
    for (const char *input : inputs) {
        QString error;
        EXPECT_FALSE(XmlDocument::parse(QByteArray(input), &error).has_value()) << input;
        EXPECT_FALSE(error.isEmpty()) << input;
    }
    // Deep nesting is no danger to the reader.
    QByteArray deep = QByteArray("<a>").repeated(100000) + "x" + QByteArray("</a>").repeated(100000);
    // Parsing, text() and the release of the tree all meet 100000 levels here; one nested call per
    // level could use up the stack. The error pointer is left out, as it is optional.
    const auto doc = XmlDocument::parse(deep);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root().text(), QStringLiteral("x"));
}
