/*
 * Checks the service description documents by parsing them and comparing their content, then
 * checks the XML helpers on small inputs. A description fetched by kind goes through flatten,
 * which uses children and text to reduce it to one line per action and per state variable. The
 * tests compare these lines with literal lists, so order, names, directions and types are all
 * fixed. Since flatten reads text through the same helper that the last tests cover, a fault in
 * that helper can show up in the description tests as well.
 */
#include "dms/device/DLNA_XmlHelper.h"
#include "dms/device/UpnpService_Description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects matching elements at any depth below the node, not just direct children, which lets
// callers skip wrapper elements such as argument lists. The nodes still belong to the document, so
// the vector must not be used after that is freed.
std::vector<IXML_Node *> children(IXML_Node *node, const char *tag)
{
    std::vector<IXML_Node *> out;
    IXML_NodeList *list = ixmlElement_getElementsByTagName(reinterpret_cast<IXML_Element *>(node), tag);
    // The list can be null when nothing matches; the condition then ends the loop at once and the
    // result is empty.
    for (unsigned long i = 0; list && i < ixmlNodeList_length(list); ++i)
        out.push_back(ixmlNodeList_item(list, i));
    ixmlNodeList_free(list);
    return out;
}

// Uses the helper that gives an empty string for missing text, because building a std::string from
// null is not allowed. A missing element thus shows up as a gap in the flattened line.
std::string text(IXML_Node *node, const char *tag)
{
    return XmlHelper_GetTextNodeValueWithDefaultStr(node, tag);
}

// The document flattened: "Action(arg dir var, ...)" per action and "name sendEvents type [allowed|...]" per
// state variable, in document order.
struct Flat {
    std::vector<std::string> actions, variables;
};

// Also checks what the documents have in common: root name, namespace and version. It uses EXPECT
// throughout because ASSERT needs a function returning void.
Flat flatten(const char *scpd)
{
    Flat flat;
    IXML_Document *doc = ixmlParseBuffer(scpd);
    EXPECT_NE(doc, nullptr);
    // EXPECT does not stop the function, so a failed parse has to return here before the null
    // document is used. The caller then sees empty lists.
    if (!doc)
        return flat;
    IXML_Node *root = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(doc));
    EXPECT_STREQ(ixmlNode_getNodeName(root), "scpd");
    EXPECT_STREQ(ixmlNode_getNamespaceURI(root), "urn:schemas-upnp-org:service-1-0");
    EXPECT_EQ(text(root, "major") + "." + text(root, "minor"), "1.0");
    for (IXML_Node *action : children(root, "action")) {
        // Takes the first name element below the action, so the action's own name has to come
        // before its arguments in the document.
        std::string line = text(action, "name") + "(";
        bool first = true;
        for (IXML_Node *argument : children(action, "argument")) {
            // The separator precedes all arguments but the first. Two arguments give "Name(A in X,
            // B out Y)", and an action without arguments gives "Name()".
            line += (first ? "" : ", ") + text(argument, "name") + " " + text(argument, "direction") + " " +
                    text(argument, "relatedStateVariable");
            first = false;
            // None of the descriptions may mark an argument as a return value; the flattened line
            // would not show it, so it is checked separately.
            EXPECT_TRUE(children(argument, "retval").empty());
        }
        flat.actions.push_back(line + ")");
    }
    for (IXML_Node *variable : children(root, "stateVariable")) {
        std::string line = text(variable, "name") + " " +
                           ixmlElement_getAttribute(reinterpret_cast<IXML_Element *>(variable), "sendEvents") + " " +
                           text(variable, "dataType");
        // Joins the allowed values with a bar: the first is added to an empty string without one,
        // then "Output" after "Input" gives "Input|Output".
        std::string allowed;
        for (IXML_Node *value : children(variable, "allowedValue"))
            // Appended, not joined with +: g++ 12 at -O2 and above warns falsely on the latter.
            allowed.append(allowed.empty() ? "" : "|").append(ixmlNode_getNodeValue(ixmlNode_getFirstChild(value)));
        // The brackets appear only when there are allowed values, so a variable without such a
        // list ends with its type.
        flat.variables.push_back(allowed.empty() ? line : line + " [" + allowed + "]");
    }
    // Everything kept has been copied into strings by now, so the result outlives the document.
    ixmlDocument_free(doc);
    return flat;
}

} // namespace

TEST(Scpd, ContentDirectoryListsActionsArgumentsAndVariablesInOrder)
{
    const char *scpd = GetDescriptionXmlByType(SCPD_KIND_CONTENT_DIRECTORY);
    // Compares pointers, not text: the look-up must hand out the constant itself, so callers have
    // nothing to free.
    ASSERT_EQ(scpd, UpnpService_ContentDirectoryDescription);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test. The XML declaration must be the first thing in the text, without leading space.
    EXPECT_EQ(std::string(scpd).rfind("<?xml version=\"1.0\"?>", 0), 0u);
    const Flat flat = flatten(scpd);
    // The run of arguments shared by Browse, Search and X_BrowseMixedCategory. UpdateID is left
    // out and added to the first two only, since the third action does not return it.
    const std::string listing = "StartingIndex in A_ARG_TYPE_Index, RequestedCount in A_ARG_TYPE_Count, "
                                "SortCriteria in A_ARG_TYPE_SortCriteria, Result out A_ARG_TYPE_Result, "
                                "NumberReturned out A_ARG_TYPE_Count, TotalMatches out A_ARG_TYPE_Count";
    const std::vector<std::string> actions = {
        "GetSearchCapabilities(SearchCaps out SearchCapabilities)",
        "GetSortCapabilities(SortCaps out SortCapabilities)",
        "GetSystemUpdateID(Id out SystemUpdateID)",
        "Browse(ObjectID in A_ARG_TYPE_ObjectID, BrowseFlag in A_ARG_TYPE_BrowseFlag, Filter in A_ARG_TYPE_Filter, " +
            listing + ", UpdateID out A_ARG_TYPE_UpdateID)",
        "Search(ContainerID in A_ARG_TYPE_ObjectID, SearchCriteria in A_ARG_TYPE_SearchCriteria, Filter in "
        "A_ARG_TYPE_Filter, " +
            listing + ", UpdateID out A_ARG_TYPE_UpdateID)",
        "CreateObject(ContainerID in A_ARG_TYPE_ObjectID, Elements in A_ARG_TYPE_Result, ObjectID out "
        "A_ARG_TYPE_ObjectID, Result out A_ARG_TYPE_Result)",
        "X_GetAudioCategoryData(CategoryTypeList out A_ARG_TYPE_CategoryTypeList)",
        "X_BrowseMixedCategory(CategoryType1 in A_ARG_TYPE_CategoryType, CategoryType2 in A_ARG_TYPE_CategoryType, "
        "Filter in A_ARG_TYPE_Filter, " +
            listing + ")",
    };
    // Vectors compare element by element, so moving an action or an argument in the document fails
    // the test just as a changed name does.
    EXPECT_EQ(flat.actions, actions);
    // Only SystemUpdateID sends events, and only the browse flag restricts its values. Variables
    // that no action above refers to, such as the tag value list, must be declared too.
    const std::vector<std::string> variables = {
        "A_ARG_TYPE_BrowseFlag no string [BrowseMetadata|BrowseDirectChildren]",
        "SystemUpdateID yes ui4",
        "A_ARG_TYPE_Count no ui4",
        "A_ARG_TYPE_SearchCriteria no string",
        "A_ARG_TYPE_SortCriteria no string",
        "SortCapabilities no string",
        "A_ARG_TYPE_Index no ui4",
        "A_ARG_TYPE_ObjectID no string",
        "A_ARG_TYPE_UpdateID no ui4",
        "A_ARG_TYPE_TagValueList no string",
        "A_ARG_TYPE_Result no string",
        "SearchCapabilities no string",
        "A_ARG_TYPE_Filter no string",
        "A_ARG_TYPE_CategoryType no string",
        "A_ARG_TYPE_CategoryTypeList no string",
    };
    EXPECT_EQ(flat.variables, variables);
}

// Same procedure as for the content directory, applied to the connection manager's three actions
// and ten variables.
TEST(Scpd, ConnectionManagerListsActionsArgumentsAndVariablesInOrder)
{
    const char *scpd = GetDescriptionXmlByType(SCPD_KIND_CONNECTION_MANAGER);
    ASSERT_EQ(scpd, UpnpService_ConnectionManagerDescription);
    EXPECT_EQ(std::string(scpd).rfind("<?xml version=\"1.0\"?>", 0), 0u);
    const Flat flat = flatten(scpd);
    // One state variable may serve several arguments: the connection id is used for the incoming
    // ConnectionID and for the outgoing PeerConnectionID.
    const std::vector<std::string> actions = {
        "GetProtocolInfo(Source out SourceProtocolInfo, Sink out SinkProtocolInfo)",
        "GetCurrentConnectionIDs(ConnectionIDs out CurrentConnectionIDs)",
        "GetCurrentConnectionInfo(ConnectionID in A_ARG_TYPE_ConnectionID, RcsID out A_ARG_TYPE_RcsID, AVTransportID "
        "out A_ARG_TYPE_AVTransportID, ProtocolInfo out A_ARG_TYPE_ProtocolInfo, PeerConnectionManager out "
        "A_ARG_TYPE_ConnectionManager, PeerConnectionID out A_ARG_TYPE_ConnectionID, Direction out "
        "A_ARG_TYPE_Direction, Status out A_ARG_TYPE_ConnectionStatus)",
    };
    EXPECT_EQ(flat.actions, actions);
    // The first three variables send events and the A_ARG_TYPE ones do not. The ids here are of
    // the signed type i4, while the counters in the content directory are ui4.
    const std::vector<std::string> variables = {
        "SourceProtocolInfo yes string",
        "SinkProtocolInfo yes string",
        "CurrentConnectionIDs yes string",
        "A_ARG_TYPE_ConnectionStatus no string [OK|ContentFormatMismatch|InsufficientBandwidth|UnreliableChannel|"
        "Unknown]",
        "A_ARG_TYPE_ConnectionManager no string",
        "A_ARG_TYPE_Direction no string [Input|Output]",
        "A_ARG_TYPE_ProtocolInfo no string",
        "A_ARG_TYPE_ConnectionID no i4",
        "A_ARG_TYPE_AVTransportID no i4",
        "A_ARG_TYPE_RcsID no i4",
    };
    EXPECT_EQ(flat.variables, variables);
}

// Checks the registrar in full, but for the remaining kinds just the actions, and ends with kinds
// that have no description.
TEST(Scpd, OtherKindsParseAndDeclareTheirActions)
{
    const Flat registrar = flatten(GetDescriptionXmlByType(SCPD_KIND_X_MS_MEDIA_RECEIVER_REGISTRAR));
    // This declaration has a space before its closing mark, unlike the two descriptions above. The
    // exact text is compared, so tidying it would fail the test.
    EXPECT_EQ(std::string(UpnpService_MediaReceiverRegistrarDescription).rfind("<?xml version=\"1.0\" ?>", 0), 0u);
    const std::vector<std::string> registrarActions = {
        "IsAuthorized(DeviceID in A_ARG_TYPE_DeviceID, Result out A_ARG_TYPE_Result)",
        "RegisterDevice(RegistrationReqMsg in A_ARG_TYPE_RegistrationReqMsg, RegistrationRespMsg out "
        "A_ARG_TYPE_RegistrationRespMsg)",
        "IsValidated(DeviceID in A_ARG_TYPE_DeviceID, Result out A_ARG_TYPE_Result)",
    };
    EXPECT_EQ(registrar.actions, registrarActions);
    // The two registration messages are binary data in base64, and the four update counters are
    // the variables that send events.
    const std::vector<std::string> registrarVariables = {
        "A_ARG_TYPE_DeviceID no string",           "A_ARG_TYPE_Result no int",
        "A_ARG_TYPE_RegistrationReqMsg no bin.base64", "A_ARG_TYPE_RegistrationRespMsg no bin.base64",
        "AuthorizationGrantedUpdateID yes ui4",    "AuthorizationDeniedUpdateID yes ui4",
        "ValidationSucceededUpdateID yes ui4",     "ValidationRevokedUpdateID yes ui4",
    };
    EXPECT_EQ(registrar.variables, registrarVariables);

    // These actions have no arguments, so their lines end in empty parentheses. Variables are not
    // compared here, though flatten still checks root, namespace and version for each kind.
    const struct {
        int kind;
        std::vector<std::string> actions;
    } remote[] = {
        {SCPD_KIND_INBOUND_CONNECTION_CONFIG,
         {"GetDynamicDNSSupportedProtocols()", "SetDynamicDNSConfigInfo()", "SetSTUNServerAddress()",
          "GetNetworkTopologyInfo()"}},
        {SCPD_KIND_RADA_CONFIG, {"GetSystemInfo()", "EditFilter()"}},
        {SCPD_KIND_RATA_CONFIG,
         {"GetTransportAgentCapabilities()", "GetSupportedCredentialDelivery()", "GetCredentialsList()",
          "GetProfileList()", "AddProfile()", "EditProfile()", "DeleteProfile()", "GetProfileConfigInfo()"}},
        {SCPD_KIND_RADA_SYNC, {"AddRemoteDevices()", "RemoveRemoteDevices()", "SetDDDLocation()", "HeartbeatUpdate()"}},
    };
    for (const auto &r : remote)
        EXPECT_EQ(flatten(GetDescriptionXmlByType(r.kind)).actions, r.actions) << r.kind;
    // A kind without a description gives null, for negative numbers as well, so callers must test
    // the result before parsing it.
    for (int kind : {0, 1, 9, -1})
        EXPECT_EQ(GetDescriptionXmlByType(kind), nullptr) << kind;
}

// Fixes which element the text helper picks and which cases yield null: no such element, no child,
// a first child that is not text, or a null argument.
TEST(XmlHelper, TextOfTheFirstElementByName)
{
    IXML_Document *doc = ixmlParseBuffer("<a><b>one</b><c><b>two</b></c><empty></empty><nested><x/></nested></a>");
    ASSERT_NE(doc, nullptr);
    IXML_Node *node = reinterpret_cast<IXML_Node *>(doc);
    // Two elements are called b; from the document the earlier one wins, although both lie below
    // it.
    EXPECT_STREQ(XmlHelper_GetTextNodeValue(node, "b"), "one");
    // Starting at the inner element limits the search to what lies below it, so the same name now
    // gives the second text.
    IXML_Node *c = children(ixmlNode_getFirstChild(node), "c")[0];
    EXPECT_STREQ(XmlHelper_GetTextNodeValue(c, "b"), "two");
    EXPECT_EQ(XmlHelper_GetTextNodeValue(node, "empty"), nullptr);
    EXPECT_EQ(XmlHelper_GetTextNodeValue(node, "nested"), nullptr); // first child is an element
    EXPECT_EQ(XmlHelper_GetTextNodeValue(node, "missing"), nullptr);
    EXPECT_EQ(XmlHelper_GetTextNodeValue(nullptr, "b"), nullptr);
    EXPECT_EQ(XmlHelper_GetTextNodeValue(node, nullptr), nullptr);
    // The variant with a default turns the null result into an empty string, which is what the
    // text function above relies on.
    EXPECT_STREQ(XmlHelper_GetTextNodeValueWithDefaultStr(node, "missing"), "");
    ixmlDocument_free(doc);
}

// The element found is the first the library's own look-up lists, from a document and from every
// element of it, for every name (and "*").
TEST(XmlHelper, FindsWhatTheLibrarysListNamesFirst)
{
    // The input repeats names on different levels, puts an a inside another a, and has a prefixed
    // element, so a search in the wrong order or by the wrong name picks a different node.
    IXML_Document *doc = ixmlParseBuffer("<a><b>one</b><c><b>two</b><a><d/></a></c><u:e xmlns:u=\"urn:x\"><d>t</d></u:e>"
                                         "<empty></empty><b/></a>");
    ASSERT_NE(doc, nullptr);
    // Starting points for the searches: the document first, then its ten elements added by the
    // loop below, level by level.
    std::vector<IXML_Node *> starts = {reinterpret_cast<IXML_Node *>(doc)};
    // The vector grows while it is being walked, so the loop uses an index and reads the size anew
    // each time; push_back could invalidate iterators. It ends once the last elements add no
    // further children.
    for (size_t i = 0; i < starts.size(); ++i)
        for (IXML_Node *n = ixmlNode_getFirstChild(starts[i]); n; n = ixmlNode_getNextSibling(n))
            if (ixmlNode_getNodeType(n) == eELEMENT_NODE)
                starts.push_back(n);
    for (IXML_Node *start : starts) {
        // Asking for both "u:e" and "e" shows whether the prefix counts as part of the name.
        // Eleven starting points and nine names make 99 comparisons.
        for (const char *tag : {"a", "b", "c", "d", "u:e", "e", "empty", "*", "missing"}) {
            // The library has separate look-ups for documents and elements, so the node type
            // decides which one supplies the expected answer, and with it the cast.
            IXML_NodeList *list = ixmlNode_getNodeType(start) == eDOCUMENT_NODE
                                      ? ixmlDocument_getElementsByTagName(reinterpret_cast<IXML_Document *>(start), tag)
                                      : ixmlElement_getElementsByTagName(reinterpret_cast<IXML_Element *>(start), tag);
            // No list means no match, and the helper must then return null as well. A node that
            // was found stays valid after its list is freed, because the document owns it.
            IXML_Node *first = list ? ixmlNodeList_item(list, 0) : nullptr;
            if (list)
                ixmlNodeList_free(list);
            // Compares node pointers, so finding a different element of the same name is a
            // failure. The message names the start node and the tag.
            EXPECT_EQ(XmlHelper_FindElement(start, tag), first) << ixmlNode_getNodeName(start) << " " << tag;
        }
    }
    EXPECT_EQ(XmlHelper_FindElement(nullptr, "a"), nullptr);
    EXPECT_EQ(XmlHelper_FindElement(reinterpret_cast<IXML_Node *>(doc), nullptr), nullptr);
    ixmlDocument_free(doc);
}
