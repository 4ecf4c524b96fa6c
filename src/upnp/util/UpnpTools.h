#pragma once
// Builders of SOAP action and response documents and GENA property sets, and URL resolution
// for callers of the stack.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <ixml.h>

// Appends an element ArgName (holding ArgValue as text when given) to the response element,
// building "<u:<action>Response xmlns:u=...>" first when *ActionResp is null.
// 0, UPNP_E_INVALID_PARAM, UPNP_E_OUTOF_MEMORY, UPNP_E_INVALID_DESC.
int UpnpAddToActionResponse(IXML_Document **ActionResp, const char *ActionName, const char *ServType,
                            const char *ArgName, const char *ArgValue);
int UpnpAddToAction(IXML_Document **ActionDoc, const char *ActionName, const char *ServType,
                    const char *ArgName, const char *ArgValue);
// NumArg name/value pairs, starting with the name Arg; a null name skips its pair. Null on failure.
IXML_Document *UpnpMakeAction(const char *ActionName, const char *ServType, int NumArg, const char *Arg, ...);
IXML_Document *UpnpMakeActionResponse(const char *ActionName, const char *ServType, int NumArg,
                                      const char *Arg, ...);

IXML_Document *UpnpCreatePropertySet(int NumArg, const char *Arg, ...);
int UpnpAddToPropertySet(IXML_Document **PropSet, const char *ArgName, const char *ArgValue);

// Resolves RelURL against BaseURL into AbsURL (size bytes). A null RelURL leaves AbsURL alone
// (0). A URL that cannot be resolved (UPNP_E_INVALID_URL) or does not fit with its terminator
// (UPNP_E_URL_TOO_BIG) leaves AbsURL alone too.
int UpnpResolveURL(const char *BaseURL, const char *RelURL, char *AbsURL, size_t size);
// Stores a newly allocated resolved URL (caller frees), or null, in *AbsURL when RelURL is given.
int UpnpResolveURL2(const char *BaseURL, const char *RelURL, char **AbsURL);

// The text with & < > " ' written as entities, for element texts and attribute values.
std::string UpnpXmlEscape(const char *text);
// The same appended to out, for length bytes of text.
void UpnpAppendXmlEscaped(std::string &out, const char *text, size_t length);
// The text the SOAP answer carries for the response UpnpAddToActionResponse builds of these
// arguments (name and value; a null value: an empty element), as the printer writes it, written
// without building the tree.
std::string UpnpActionResponseText(const char *ActionName, const char *ServType,
                                   std::initializer_list<std::pair<const char *, const char *>> arguments);
// An argument of UpnpActionAnswerText: a value of known length, written as it is when the
// caller escaped it already (a DIDL-Lite page written escaped), else escaped here.
struct UpnpAnswerArgument {
    const char *name;
    std::string_view value;
    bool escaped;
};
// The text UpnpActionResponseText writes for these arguments (their values never null).
std::string UpnpActionAnswerText(const char *ActionName, const char *ServType,
                                 std::initializer_list<UpnpAnswerArgument> arguments);

// The first element named tag ("*": any element) in document order: the element node itself or
// below it, or below a document; as the first of ixml's getElementsByTagName lists. Null when
// there is none.
IXML_Node *UpnpFindElement(IXML_Node *node, const char *tag);
