// An action's arguments read without a tree answer as the action's tree does.
#include "upnp/api/UpnpApi.h"
#include "upnp/soap/Soap.h"
#include "upnp/util/PlainXmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The last step has neither namespace nor name, so it takes whatever element stands in the Body:
// u:Browse, u:X and the unprefixed dummyArgument in the texts below all match it.
const XmlPathStep kToArguments[] = {{SOAP_ENVELOPE_NS, "Envelope"}, {SOAP_ENVELOPE_NS, "Body"}, {nullptr, nullptr}};

// Keeps an empty argument apart from an absent one: "" becomes "[]" and a null pointer becomes
// "null". It also keeps a null pointer out of the std::string constructor.
std::string argumentText(const char *text)
{
    return text ? std::string("[") + text + "]" : "null";
}

std::string printedTree(IXML_Document *doc)
{
    // The printed text belongs to the caller, so it is copied into a std::string before it is
    // freed. A null document gives "(none)", which makes a failed build show up as a mismatch.
    DOMString text = doc ? ixmlPrintNode(reinterpret_cast<IXML_Node *>(doc)) : nullptr;
    std::string out = text ? text : "(none)";
    ixmlFreeDOMString(text);
    return out;
}

TEST(SoapArguments, ReadWithoutATreeAnswerAsTheTree)
{
    // The first text repeats ObjectID, has a Filter of one space, an empty SortCriteria and
    // escaped characters. In the second, dummyArgument is the action element itself; in the third,
    // it is an argument inside one.
    const std::string kTexts[] = {
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>0</ObjectID>"
        "<BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter> </Filter><StartingIndex>0</StartingIndex>"
        "<RequestedCount>30</RequestedCount><SortCriteria></SortCriteria><ObjectID>second</ObjectID>"
        "<Title>a &amp; &lt;b&gt;</Title></u:Browse></s:Body></s:Envelope>",
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><dummyArgument/></s:Body>"
        "</s:Envelope>",
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:X xmlns:u=\"urn:x\">"
        "<dummyArgument>1</dummyArgument></u:X></s:Body></s:Envelope>",
    };
    const char *const kNames[] = {"u:Browse", "Browse", "ObjectID", "BrowseFlag", "Filter", "SortCriteria", "Title",
                                  "dummyArgument", "u:X", "*", "missing", ""};
    for (const std::string &text : kTexts) {
        XmlFlatElement flat;
        ASSERT_TRUE(xml_read_plain_children(text.data(), text.size(), kToArguments, 3, flat)) << text;
        ActionRequestRecord withoutTree = {};
        // The record points into flat and text, so both must outlive the calls below.
        // ActionRequest stays null until a tree is asked for.
        withoutTree.ActionArguments = &flat;
        withoutTree.ActionRequestText = text.data();
        withoutTree.ActionRequestLength = text.size();
        ActionRequestRecord withTree = {};
        withTree.ActionRequest = xml_read_plain_element(text.data(), text.size(), kToArguments, 3);
        ASSERT_NE(withTree.ActionRequest, nullptr) << text;
        for (const char *name : kNames) {
            EXPECT_EQ(argumentText(UpnpActionArgument(&withoutTree, name)), argumentText(UpnpActionArgument(&withTree, name)))
                << name << " of " << text;
            EXPECT_EQ(UpnpActionHasElement(&withoutTree, name), UpnpActionHasElement(&withTree, name))
                << name << " of " << text;
        }
        // the tree made on demand is the one read, and then answers the same
        EXPECT_EQ(printedTree(UpnpActionRequestDocument(&withoutTree)), printedTree(withTree.ActionRequest)) << text;
        // The previous call stored its tree in the record. A second call has to hand back that
        // same pointer, otherwise the single free below would leak the other tree.
        EXPECT_EQ(UpnpActionRequestDocument(&withoutTree), withoutTree.ActionRequest) << "made once";
        for (const char *name : kNames)
            EXPECT_EQ(argumentText(UpnpActionArgument(&withoutTree, name)), argumentText(UpnpActionArgument(&withTree, name)))
                << name << " of " << text;
        ixmlDocument_free(withoutTree.ActionRequest);
        ixmlDocument_free(withTree.ActionRequest);
    }
    ActionRequestRecord none = {};
    EXPECT_EQ(UpnpActionArgument(&none, "ObjectID"), nullptr);
    EXPECT_FALSE(UpnpActionHasElement(&none, "ObjectID"));
    EXPECT_EQ(UpnpActionRequestDocument(&none), nullptr);
    EXPECT_EQ(UpnpActionArgument(nullptr, "ObjectID"), nullptr);
}

} // namespace
