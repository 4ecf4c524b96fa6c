/*
 * Holds the SCPD documents of seven UPnP services as constant texts and picks one by a numeric
 * kind. Each document lists the actions a control point may call and a table of state variables;
 * where an action has arguments, each of them names the variable that gives its data type.
 * GetDescriptionXmlByType hands out the address of a constant without copying, building or parsing
 * anything, so no setup call is needed and concurrent readers share the same text. The documents
 * are independent of each other: a variable name has its meaning inside its own document.
 */
#include "dms/device/UpnpService_Description.h"

#include <cstddef>

// Offers eight actions over 15 state variables, which is within the 22 that a Service can hold.
// Only SystemUpdateID is evented. Variables are shared as types: RequestedCount, NumberReturned
// and TotalMatches all refer to A_ARG_TYPE_Count, and CreateObject uses A_ARG_TYPE_Result both for
// the Elements it receives and the Result it returns, so changing one data type touches several
// arguments. Search takes a ContainerID where Browse takes an ObjectID, though both have the type
// A_ARG_TYPE_ObjectID. X_BrowseMixedCategory takes two category arguments of one type and, unlike
// Browse and Search, returns no UpdateID.
const char *const UpnpService_ContentDirectoryDescription = R"SCPD(<?xml version="1.0"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
  <specVersion>
    <major>1</major>
    <minor>0</minor>
  </specVersion>
  <actionList>
    <action>
      <name>GetSearchCapabilities</name>
      <argumentList>
        <argument>
          <name>SearchCaps</name>
          <direction>out</direction>
          <relatedStateVariable>SearchCapabilities</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>GetSortCapabilities</name>
      <argumentList>
        <argument>
          <name>SortCaps</name>
          <direction>out</direction>
          <relatedStateVariable>SortCapabilities</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>GetSystemUpdateID</name>
      <argumentList>
        <argument>
          <name>Id</name>
          <direction>out</direction>
          <relatedStateVariable>SystemUpdateID</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>Browse</name>
      <argumentList>
        <argument>
          <name>ObjectID</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable>
        </argument>
        <argument>
          <name>BrowseFlag</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_BrowseFlag</relatedStateVariable>
        </argument>
        <argument>
          <name>Filter</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_Filter</relatedStateVariable>
        </argument>
        <argument>
          <name>StartingIndex</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_Index</relatedStateVariable>
        </argument>
        <argument>
          <name>RequestedCount</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable>
        </argument>
        <argument>
          <name>SortCriteria</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_SortCriteria</relatedStateVariable>
        </argument>
        <argument>
          <name>Result</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable>
        </argument>
        <argument>
          <name>NumberReturned</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable>
        </argument>
        <argument>
          <name>TotalMatches</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable>
        </argument>
        <argument>
          <name>UpdateID</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_UpdateID</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>Search</name>
      <argumentList>
        <argument>
          <name>ContainerID</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable>
        </argument>
        <argument>
          <name>SearchCriteria</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_SearchCriteria</relatedStateVariable>
        </argument>
        <argument>
          <name>Filter</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_Filter</relatedStateVariable>
        </argument>
        <argument>
          <name>StartingIndex</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_Index</relatedStateVariable>
        </argument>
        <argument>
          <name>RequestedCount</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable>
        </argument>
        <argument>
          <name>SortCriteria</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_SortCriteria</relatedStateVariable>
        </argument>
        <argument>
          <name>Result</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable>
        </argument>
        <argument>
          <name>NumberReturned</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable>
        </argument>
        <argument>
          <name>TotalMatches</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable>
        </argument>
        <argument>
          <name>UpdateID</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_UpdateID</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>CreateObject</name>
      <argumentList>
        <argument>
          <name>ContainerID</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable>
        </argument>
        <argument>
          <name>Elements</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable>
        </argument>
        <argument>
          <name>ObjectID</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable>
        </argument>
        <argument>
          <name>Result</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>X_GetAudioCategoryData</name>
      <argumentList>
        <argument>
          <name>CategoryTypeList</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_CategoryTypeList</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>X_BrowseMixedCategory</name>
      <argumentList>
        <argument>
          <name>CategoryType1</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_CategoryType</relatedStateVariable>
        </argument>
        <argument>
          <name>CategoryType2</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_CategoryType</relatedStateVariable>
        </argument>
        <argument>
          <name>Filter</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_Filter</relatedStateVariable>
        </argument>
        <argument>
          <name>StartingIndex</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_Index</relatedStateVariable>
        </argument>
        <argument>
          <name>RequestedCount</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable>
        </argument>
        <argument>
          <name>SortCriteria</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_SortCriteria</relatedStateVariable>
        </argument>
        <argument>
          <name>Result</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable>
        </argument>
        <argument>
          <name>NumberReturned</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable>
        </argument>
        <argument>
          <name>TotalMatches</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
  </actionList>
  <serviceStateTable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_BrowseFlag</name>
      <dataType>string</dataType>
      <allowedValueList>
        <allowedValue>BrowseMetadata</allowedValue>
        <allowedValue>BrowseDirectChildren</allowedValue>
      </allowedValueList>
    </stateVariable>
    <stateVariable sendEvents="yes">
      <name>SystemUpdateID</name>
      <dataType>ui4</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_Count</name>
      <dataType>ui4</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_SearchCriteria</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_SortCriteria</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>SortCapabilities</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_Index</name>
      <dataType>ui4</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_ObjectID</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_UpdateID</name>
      <dataType>ui4</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_TagValueList</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_Result</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>SearchCapabilities</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_Filter</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_CategoryType</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_CategoryTypeList</name>
      <dataType>string</dataType>
    </stateVariable>
  </serviceStateTable>
</scpd>
)SCPD";

// The raw string must open with the XML declaration directly after the parenthesis, because a
// parser rejects a declaration preceded by a line break or blanks. Of the ten state variables, the
// two protocol lists and CurrentConnectionIDs are evented; the A_ARG_TYPE_ entries exist to give
// arguments a type. GetCurrentConnectionInfo takes one ConnectionID and returns seven values,
// among them PeerConnectionID, which shares the type of the input. The three id types are i4,
// hence signed, so a negative id such as -1 can be expressed. Direction and Status are limited to
// the listed allowed values, and a reply has to use those exact spellings.
const char *const UpnpService_ConnectionManagerDescription = R"SCPD(<?xml version="1.0"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
  <specVersion>
    <major>1</major>
    <minor>0</minor>
  </specVersion>
  <actionList>
    <action>
      <name>GetProtocolInfo</name>
      <argumentList>
        <argument>
          <name>Source</name>
          <direction>out</direction>
          <relatedStateVariable>SourceProtocolInfo</relatedStateVariable>
        </argument>
        <argument>
          <name>Sink</name>
          <direction>out</direction>
          <relatedStateVariable>SinkProtocolInfo</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>GetCurrentConnectionIDs</name>
      <argumentList>
        <argument>
          <name>ConnectionIDs</name>
          <direction>out</direction>
          <relatedStateVariable>CurrentConnectionIDs</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>GetCurrentConnectionInfo</name>
      <argumentList>
        <argument>
          <name>ConnectionID</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_ConnectionID</relatedStateVariable>
        </argument>
        <argument>
          <name>RcsID</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_RcsID</relatedStateVariable>
        </argument>
        <argument>
          <name>AVTransportID</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_AVTransportID</relatedStateVariable>
        </argument>
        <argument>
          <name>ProtocolInfo</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_ProtocolInfo</relatedStateVariable>
        </argument>
        <argument>
          <name>PeerConnectionManager</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_ConnectionManager</relatedStateVariable>
        </argument>
        <argument>
          <name>PeerConnectionID</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_ConnectionID</relatedStateVariable>
        </argument>
        <argument>
          <name>Direction</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Direction</relatedStateVariable>
        </argument>
        <argument>
          <name>Status</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_ConnectionStatus</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
  </actionList>
  <serviceStateTable>
    <stateVariable sendEvents="yes">
      <name>SourceProtocolInfo</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="yes">
      <name>SinkProtocolInfo</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="yes">
      <name>CurrentConnectionIDs</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_ConnectionStatus</name>
      <dataType>string</dataType>
      <allowedValueList>
        <allowedValue>OK</allowedValue>
        <allowedValue>ContentFormatMismatch</allowedValue>
        <allowedValue>InsufficientBandwidth</allowedValue>
        <allowedValue>UnreliableChannel</allowedValue>
        <allowedValue>Unknown</allowedValue>
      </allowedValueList>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_ConnectionManager</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_Direction</name>
      <dataType>string</dataType>
      <allowedValueList>
        <allowedValue>Input</allowedValue>
        <allowedValue>Output</allowedValue>
      </allowedValueList>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_ProtocolInfo</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_ConnectionID</name>
      <dataType>i4</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_AVTransportID</name>
      <dataType>i4</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_RcsID</name>
      <dataType>i4</dataType>
    </stateVariable>
  </serviceStateTable>
</scpd>
)SCPD";

// IsAuthorized and IsValidated have the same shape: a DeviceID text in, an int Result out. That
// A_ARG_TYPE_Result is an int here and a string in the ContentDirectory document is no conflict,
// since a control point resolves the name within the document it is reading. The two registration
// messages are bin.base64, so their bytes travel as base64 text inside the XML. The four evented
// ui4 variables belong to no action argument; a control point learns their values through event
// subscription. With the four argument types they make eight table entries.
const char *const UpnpService_MediaReceiverRegistrarDescription = R"SCPD(<?xml version="1.0" ?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
  <specVersion>
    <major>1</major>
    <minor>0</minor>
  </specVersion>
  <actionList>
    <action>
      <name>IsAuthorized</name>
      <argumentList>
        <argument>
          <name>DeviceID</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_DeviceID</relatedStateVariable>
        </argument>
        <argument>
          <name>Result</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>RegisterDevice</name>
      <argumentList>
        <argument>
          <name>RegistrationReqMsg</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_RegistrationReqMsg</relatedStateVariable>
        </argument>
        <argument>
          <name>RegistrationRespMsg</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_RegistrationRespMsg</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
    <action>
      <name>IsValidated</name>
      <argumentList>
        <argument>
          <name>DeviceID</name>
          <direction>in</direction>
          <relatedStateVariable>A_ARG_TYPE_DeviceID</relatedStateVariable>
        </argument>
        <argument>
          <name>Result</name>
          <direction>out</direction>
          <relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable>
        </argument>
      </argumentList>
    </action>
  </actionList>
  <serviceStateTable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_DeviceID</name>
      <dataType>string</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_Result</name>
      <dataType>int</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_RegistrationReqMsg</name>
      <dataType>bin.base64</dataType>
    </stateVariable>
    <stateVariable sendEvents="no">
      <name>A_ARG_TYPE_RegistrationRespMsg</name>
      <dataType>bin.base64</dataType>
    </stateVariable>
    <stateVariable sendEvents="yes">
      <name>AuthorizationGrantedUpdateID</name>
      <dataType>ui4</dataType>
    </stateVariable>
    <stateVariable sendEvents="yes">
      <name>AuthorizationDeniedUpdateID</name>
      <dataType>ui4</dataType>
    </stateVariable>
    <stateVariable sendEvents="yes">
      <name>ValidationSucceededUpdateID</name>
      <dataType>ui4</dataType>
    </stateVariable>
    <stateVariable sendEvents="yes">
      <name>ValidationRevokedUpdateID</name>
      <dataType>ui4</dataType>
    </stateVariable>
  </serviceStateTable>
</scpd>
)SCPD";

// Publishes four action names with no argument lists and an empty state table, so a control point
// reading it learns the names and nothing about parameters. Giving an action an argument takes two
// edits: the argument element with its direction and relatedStateVariable, and a state variable of
// that name in the table, because the data type is stated there and not at the argument.
const char *const UpnpService_InboundConnectionConfigDescription = R"SCPD(<?xml version="1.0"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
  <specVersion>
    <major>1</major>
    <minor>0</minor>
  </specVersion>
  <actionList>
    <action>
      <name>GetDynamicDNSSupportedProtocols</name>
    </action>
    <action>
      <name>SetDynamicDNSConfigInfo</name>
    </action>
    <action>
      <name>SetSTUNServerAddress</name>
    </action>
    <action>
      <name>GetNetworkTopologyInfo</name>
    </action>
  </actionList>
  <serviceStateTable>
  </serviceStateTable>
</scpd>
)SCPD";

// Declares two actions, again by name alone. The action name is what a control point puts into its
// SOAP request, so a rename here must go together with the code that answers the action; the
// compiler cannot notice a mismatch, as all of this is plain text to it.
const char *const UpnpService_RADAConfigDescription = R"SCPD(<?xml version="1.0"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
  <specVersion>
    <major>1</major>
    <minor>0</minor>
  </specVersion>
  <actionList>
    <action>
      <name>GetSystemInfo</name>
    </action>
    <action>
      <name>EditFilter</name>
    </action>
  </actionList>
  <serviceStateTable>
  </serviceStateTable>
</scpd>
)SCPD";

// Declares eight actions by name: three queries about capabilities and credentials, and five that
// deal with profiles. The SCPD delimiter lets the quotes of the XML attributes stand unescaped,
// and the literal ends at the first closing parenthesis followed by that delimiter and a quote.
// Everything between is sent as written, including indentation and line breaks, so C++ comments or
// escapes cannot be used inside; an ampersand in a value would have to be written as an XML
// entity.
const char *const UpnpService_RATAConfigDescription = R"SCPD(<?xml version="1.0"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
  <specVersion>
    <major>1</major>
    <minor>0</minor>
  </specVersion>
  <actionList>
    <action>
      <name>GetTransportAgentCapabilities</name>
    </action>
    <action>
      <name>GetSupportedCredentialDelivery</name>
    </action>
    <action>
      <name>GetCredentialsList</name>
    </action>
    <action>
      <name>GetProfileList</name>
    </action>
    <action>
      <name>AddProfile</name>
    </action>
    <action>
      <name>EditProfile</name>
    </action>
    <action>
      <name>DeleteProfile</name>
    </action>
    <action>
      <name>GetProfileConfigInfo</name>
    </action>
  </actionList>
  <serviceStateTable>
  </serviceStateTable>
</scpd>
)SCPD";

// Declares four actions by name, in the same form as the three configuration documents before it.
// As with the others, the constant is a pointer and not an array: its length must be taken with
// strlen, since sizeof would give the size of a pointer, 8 on a 64-bit platform. The length
// includes the line break that follows the closing scpd tag.
const char *const UpnpService_RADASyncDescription = R"SCPD(<?xml version="1.0"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
  <specVersion>
    <major>1</major>
    <minor>0</minor>
  </specVersion>
  <actionList>
    <action>
      <name>AddRemoteDevices</name>
    </action>
    <action>
      <name>RemoveRemoteDevices</name>
    </action>
    <action>
      <name>SetDDDLocation</name>
    </action>
    <action>
      <name>HeartbeatUpdate</name>
    </action>
  </actionList>
  <serviceStateTable>
  </serviceStateTable>
</scpd>
)SCPD";

// Maps a kind to its document, or to null for a number with no case. The result points to a string
// literal that lives as long as the program, so a caller may keep it, as the scpd field of Service
// does with its unowned text, but must neither free nor write to it. Two calls with the same kind
// return the same pointer. The argument is a plain int, so the compiler does not stop a caller
// from passing a number of another table, such as a DLNA_SERVICE_ index; use the SCPD_KIND_ names.
const char *GetDescriptionXmlByType(int kind)
{
    // A new document needs its constant, a kind and a case here; without the case its kind falls
    // to the default and yields null. Two kinds with equal numbers would not compile, as case
    // labels must differ.
    switch (kind) {
    // The first four cases give the documents that consist of action names alone, so a caller that
    // goes on to look for arguments or state variables in them has to cope with finding none.
    case SCPD_KIND_INBOUND_CONNECTION_CONFIG:
        return UpnpService_InboundConnectionConfigDescription;
    case SCPD_KIND_RADA_CONFIG:
        return UpnpService_RADAConfigDescription;
    case SCPD_KIND_RATA_CONFIG:
        return UpnpService_RATAConfigDescription;
    case SCPD_KIND_RADA_SYNC:
        return UpnpService_RADASyncDescription;
    // From here on the documents carry full argument lists and state tables. Their argument names
    // matter beyond the text: a control point uses them as element names in its request, and a
    // lookup by tag such as XmlHelper_GetTextNodeValue finds nothing if the two sides differ.
    case SCPD_KIND_CONNECTION_MANAGER:
        return UpnpService_ConnectionManagerDescription;
    case SCPD_KIND_CONTENT_DIRECTORY:
        return UpnpService_ContentDirectoryDescription;
    // The kind carries the X_MS prefix that the constant's name lacks; both refer to the document
    // with IsAuthorized, RegisterDevice and IsValidated.
    case SCPD_KIND_X_MS_MEDIA_RECEIVER_REGISTRAR:
        return UpnpService_MediaReceiverRegistrarDescription;
    // Negative and out-of-range numbers end here as well. No substitute document is given, so a
    // caller must test for null before measuring or sending the text.
    default:
        return nullptr;
    }
}
