/*
 * Builds SOAP action, response and event property documents, either as ixml trees or directly as
 * text, and resolves URLs and finds elements in a tree. The tree builders start from a small root
 * document made by parsing a template, then append one element per name and value pair. The text
 * builders skip the tree: they estimate the size, reserve it once and write the tags around values
 * that pass through a table-driven escaper. Trees and resolved URL strings handed out belong to
 * the caller.
 */
#include "upnp/util/UpnpTools.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/net/Uri.h"
#include "upnp/util/PeerXml.h"
#include "upnp/util/PlainXmlReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Bounds the whole root document text, in which the action name appears twice and the service type
// once; snprintf cuts a longer text, which then lacks the end of its closing tag.
const size_t kActionBufferSize = 2000;

// Memory failure keeps its own code; every other parser result, whatever its cause, is reported as
// an invalid description.
int toolsParseError(int rc)
{
    return rc == IXML_INSUFFICIENT_MEMORY ? UPNP_E_OUTOF_MEMORY : UPNP_E_INVALID_DESC;
}

// Builds the empty action or response document.
int newActionDoc(bool response, const char *ActionName, const char *ServType, IXML_Document **doc)
{
    // The text is needed only until it is parsed, so the buffer is freed on success and failure
    // alike. For a response, action "Stop" gives a root named u:StopResponse, with the prefix u
    // bound to ServType.
    char *buffer = static_cast<char *>(malloc(kActionBufferSize));
    if (!buffer)
        return UPNP_E_OUTOF_MEMORY;
    if (response)
        snprintf(buffer, kActionBufferSize, "<u:%sResponse xmlns:u=\"%s\">\r\n</u:%sResponse>", ActionName,
                 ServType, ActionName);
    else
        snprintf(buffer, kActionBufferSize, "<u:%s xmlns:u=\"%s\">\r\n</u:%s>", ActionName, ServType, ActionName);
    // every answer starts here: read without the library's slow parser where it can be
    *doc = xml_read_plain_document(buffer, strlen(buffer));
    // A null from the plain reader is not yet an error: it only means the text is left to the full
    // parser, whose result then decides the return code.
    const int rc = *doc ? IXML_SUCCESS : UpnpParseXml(buffer, doc);
    free(buffer);
    return rc == IXML_SUCCESS ? 0 : toolsParseError(rc);
}

// Appends <name>value</name> (empty without a value) to parent.
int appendTextElement(IXML_Document *doc, IXML_Node *parent, const char *name, const char *value)
{
    IXML_Element *elem = nullptr;
    // A null parent, which is what a document without a root yields, is reported with the same
    // code as a failed allocation.
    if (!parent || ixmlDocument_createElementEx(doc, const_cast<char *>(name), &elem) != IXML_SUCCESS)
        return UPNP_E_OUTOF_MEMORY;
    // A null value gives an element without a text node, while an empty string still gets a text
    // node of its own.
    if (value) {
        IXML_Node *text = nullptr;
        if (ixmlDocument_createTextNodeEx(doc, const_cast<char *>(value), &text) != IXML_SUCCESS) {
            // The element is not yet attached to the tree, so freeing the document later would not
            // reach it; it has to be freed here.
            ixmlElement_free(elem);
            return UPNP_E_OUTOF_MEMORY;
        }
        ixmlNode_appendChild(reinterpret_cast<IXML_Node *>(elem), text);
    }
    ixmlNode_appendChild(parent, reinterpret_cast<IXML_Node *>(elem));
    return 0;
}

// The first call, with *ActionDoc null, creates the document; later calls append to the same one,
// so arguments keep the order of the calls. If appending fails, the document stays in *ActionDoc
// and still belongs to the caller.
int addToAction(bool response, IXML_Document **ActionDoc, const char *ActionName, const char *ServType,
                const char *ArgName, const char *ArgValue)
{
    if (!ActionDoc || !ActionName || !ServType)
        return UPNP_E_INVALID_PARAM;
    if (!*ActionDoc) {
        const int rc = newActionDoc(response, ActionName, ServType, ActionDoc);
        if (rc != 0)
            return rc;
    }
    // Without an argument name the call only makes sure the document exists, which is how an
    // action without arguments is built.
    if (!ArgName)
        return 0;
    return appendTextElement(*ActionDoc, ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(*ActionDoc)),
                             ArgName, ArgValue);
}

// ArgList starts after Arg, the first name, so it holds value 1, name 2, value 2 and so on. The
// caller does va_start and va_end. The result is all or nothing: when one argument fails, the
// whole document is freed and null returned.
IXML_Document *makeAction(bool response, const char *ActionName, const char *ServType, int NumArg,
                          const char *Arg, va_list ArgList)
{
    if (!ActionName || !ServType)
        return nullptr;
    IXML_Document *doc = nullptr;
    if (newActionDoc(response, ActionName, ServType, &doc) != 0)
        return nullptr;
    IXML_Node *root = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(doc));
    const char *name = Arg;
    for (int i = 0; i < NumArg; ++i) {
        // The first name came as the named parameter; taking it from the list as well would shift
        // every later pair by one.
        if (i > 0)
            name = va_arg(ArgList, const char *);
        // The value is taken even when the name is null, so a skipped pair does not throw the
        // following ones out of step.
        const char *value = va_arg(ArgList, const char *);
        if (name && appendTextElement(doc, root, name, value) != 0) {
            ixmlDocument_free(doc);
            return nullptr;
        }
    }
    return doc;
}

const char kPropertySet[] = "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\"></e:propertyset>";

// Adds <e:property><name>value</name></e:property> under the root, one property element for each
// variable.
int appendProperty(IXML_Document *doc, const char *name, const char *value)
{
    IXML_Node *root = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(doc));
    IXML_Element *property = nullptr;
    if (!root || ixmlDocument_createElementEx(doc, const_cast<char *>("e:property"), &property) != IXML_SUCCESS)
        return UPNP_E_OUTOF_MEMORY;
    // The property is filled before it joins the root, so a failure here leaves the document
    // unchanged and the detached property can simply be freed.
    const int rc = appendTextElement(doc, reinterpret_cast<IXML_Node *>(property), name, value);
    if (rc != 0) {
        ixmlElement_free(property);
        return rc;
    }
    ixmlNode_appendChild(root, reinterpret_cast<IXML_Node *>(property));
    return 0;
}

} // namespace

int UpnpAddToActionResponse(IXML_Document **ActionResp, const char *ActionName, const char *ServType,
                            const char *ArgName, const char *ArgValue)
{
    return addToAction(true, ActionResp, ActionName, ServType, ArgName, ArgValue);
}

int UpnpAddToAction(IXML_Document **ActionDoc, const char *ActionName, const char *ServType,
                    const char *ArgName, const char *ArgValue)
{
    return addToAction(false, ActionDoc, ActionName, ServType, ArgName, ArgValue);
}

IXML_Document *UpnpMakeAction(const char *ActionName, const char *ServType, int NumArg, const char *Arg, ...)
{
    va_list args;
    va_start(args, Arg);
    IXML_Document *doc = makeAction(false, ActionName, ServType, NumArg, Arg, args);
    va_end(args);
    return doc;
}

IXML_Document *UpnpMakeActionResponse(const char *ActionName, const char *ServType, int NumArg,
                                      const char *Arg, ...)
{
    va_list args;
    va_start(args, Arg);
    IXML_Document *doc = makeAction(true, ActionName, ServType, NumArg, Arg, args);
    va_end(args);
    return doc;
}

// With NumArg zero or negative the bare property set is returned. Names and values are read in the
// same alternating order as for actions.
IXML_Document *UpnpCreatePropertySet(int NumArg, const char *Arg, ...)
{
    IXML_Document *doc = nullptr;
    if (UpnpParseXml(kPropertySet, &doc) != IXML_SUCCESS)
        return nullptr;
    va_list args;
    va_start(args, Arg);
    const char *name = Arg;
    for (int i = 0; i < NumArg; ++i) {
        if (i > 0)
            name = va_arg(args, const char *);
        const char *value = va_arg(args, const char *);
        if (name && appendProperty(doc, name, value) != 0) {
            ixmlDocument_free(doc);
            doc = nullptr;
            // Leaves the loop instead of returning, so that va_end still runs.
            break;
        }
    }
    va_end(args);
    return doc;
}

// Creates the set when *PropSet is null and otherwise extends it, so repeated calls gather several
// variables in one event. A failed append leaves the set with the caller.
int UpnpAddToPropertySet(IXML_Document **PropSet, const char *ArgName, const char *ArgValue)
{
    if (!PropSet || !ArgName)
        return UPNP_E_INVALID_PARAM;
    if (!*PropSet && UpnpParseXml(kPropertySet, PropSet) != IXML_SUCCESS)
        return UPNP_E_OUTOF_MEMORY;
    return appendProperty(*PropSet, ArgName, ArgValue);
}

// Copies the resolved URL into the caller's buffer of size bytes. A null RelURL counts as success
// and leaves AbsURL untouched.
int UpnpResolveURL(const char *BaseURL, const char *RelURL, char *AbsURL, size_t size)
{
    if (!RelURL)
        return 0;
    char *resolved = resolve_rel_url(BaseURL, RelURL);
    if (!resolved)
        return UPNP_E_INVALID_URL;
    const size_t len = strlen(resolved);
    int rc = 0;
    // The terminating NUL needs a byte too: with size 20, a URL of 19 characters fits and one of
    // 20 is refused.
    if (!AbsURL || len >= size)
        rc = UPNP_E_URL_TOO_BIG;
    else
        memcpy(AbsURL, resolved, len + 1);
    free(resolved);
    return rc;
}

// Hands over the resolved string itself, to be released with free, so no size limit applies. On
// failure *AbsURL is null; on a null argument nothing is written.
int UpnpResolveURL2(const char *BaseURL, const char *RelURL, char **AbsURL)
{
    if (!RelURL || !AbsURL)
        return 0;
    *AbsURL = resolve_rel_url(BaseURL, RelURL);
    return *AbsURL ? 0 : UPNP_E_INVALID_URL;
}

namespace {

// Each byte as the library's printer writes it: the five XML specials as entities, everything
// else as it is; eight bytes of text and the length to keep of them.
struct EscapeTable {
    // Eight bytes hold the longest entity, six characters, and let every entry be copied with one
    // fixed-size memcpy. The texts are not NUL-terminated strings to rely on; length says how much
    // counts.
    char text[256][8];
    unsigned char length[256];
};

// First every byte maps to itself with length 1, then the five specials overwrite their entries,
// so the order matters. Afterwards '&' holds "&amp;" with length 5, while 'a' still holds "a" with
// length 1.
constexpr EscapeTable makeEscapeTable()
{
    EscapeTable t{};
    for (int c = 0; c < 256; ++c) {
        t.text[c][0] = static_cast<char>(c);
        t.length[c] = 1;
    }
    const auto entity = [&t](unsigned char c, std::string_view e) {
        for (size_t i = 0; i < e.size(); ++i)
            t.text[c][i] = e[i];
        t.length[c] = static_cast<unsigned char>(e.size());
    };
    entity('<', "&lt;");
    entity('>', "&gt;");
    entity('&', "&amp;");
    entity('\'', "&apos;");
    entity('"', "&quot;");
    return t;
}

} // namespace

// Appends to out and keeps what it already holds. The text may contain NUL bytes, since only
// length ends it, but it must not point into out, whose storage can move when it grows.
void UpnpAppendXmlEscaped(std::string &out, const char *text, size_t length)
{
    // A page's DIDL-Lite is one text of tens of kilobytes with a special every few bytes between
    // runs of plain ones (ids, URLs, protocol infos): the run up to the next special is found and
    // copied sixteen bytes at a time, and the special written as its entity; the last bytes one
    // by one, without a branch on them. A buffer's worth at a time.
    static constexpr EscapeTable kEscapes = makeEscapeTable();
    constexpr size_t kChunk = 512; // bytes read per round: at most six times as many written
    // Room for half as much again is an estimate; text dense with specials can need more, and
    // append then grows the string.
    out.reserve(out.size() + length + length / 2);
    // A chunk made only of quotes fills 512 * 6 = 3072 bytes. The 32 spare bytes take the fixed
    // 8-byte and 16-byte stores, which may write past the part that is kept.
    char buffer[kChunk * 6 + 32];
    const auto escape = [](char *&w, const char *from, const char *to) {
        for (; from < to; ++from) {
            const auto c = static_cast<unsigned char>(*from);
            // Eight bytes are always written but w advances only by the real length, so the next
            // write covers the surplus.
            memcpy(w, kEscapes.text[c], 8);
            w += kEscapes.length[c];
        }
    };
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), amp = _mm_set1_epi8('&');
    const __m128i apos = _mm_set1_epi8('\''), quot = _mm_set1_epi8('"');
#endif
    for (const char *p = text, *end = text + length; p < end;) {
        char *w = buffer;
        const char *stop = p + std::min(kChunk, static_cast<size_t>(end - p));
#ifdef __SSE2__
        // The vector loop runs only while a full load stays inside the chunk; what remains, at
        // most fifteen bytes, goes through the bytewise path below.
        while (stop - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                              _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, apos)),
                                                           _mm_cmpeq_epi8(v, quot)));
            // all sixteen go out; only the plain ones before the first special are kept
            _mm_storeu_si128(reinterpret_cast<__m128i *>(w), v);
            const int mask = _mm_movemask_epi8(hits);
            if (mask == 0) {
                w += 16;
                p += 16;
                continue;
            }
            // Bit i of the mask stands for byte i, so the lowest set bit is the number of plain
            // bytes before the first special. For "ab<c..." it is 2: "ab" is kept, "&lt;"
            // overwrites what follows it, and p moves on 3 bytes to "c".
            const int plain = __builtin_ctz(static_cast<unsigned>(mask));
            w += plain;
            const auto c = static_cast<unsigned char>(p[plain]);
            memcpy(w, kEscapes.text[c], 8);
            w += kEscapes.length[c];
            p += plain + 1;
        }
#endif
        escape(w, p, stop);
        p = stop;
        out.append(buffer, static_cast<size_t>(w - buffer));
    }
}

// A null text gives an empty string.
std::string UpnpXmlEscape(const char *text)
{
    std::string out;
    if (text)
        UpnpAppendXmlEscaped(out, text, strlen(text));
    return out;
}

namespace {

// The answer's text around its arguments: nameOf gives an argument's name, writeValue writes its
// value; values: the room the values take.
template <typename Argument, typename NameOf, typename WriteValue>
std::string responseText(const char *ActionName, const char *ServType, std::initializer_list<Argument> arguments,
                         size_t values, NameOf nameOf, WriteValue writeValue)
{
    const size_t actionLength = strlen(ActionName), typeLength = strlen(ServType);
    // The fixed parts around the names take 40 characters, under the 64 allowed, and each
    // argument's brackets, slash and line end take 7 of its 8. Too low an estimate of values costs
    // a reallocation, not correctness.
    size_t length = 64 + 2 * actionLength + typeLength + values;
    for (const Argument &argument : arguments)
        length += 2 * strlen(nameOf(argument)) + 8;
    std::string out;
    out.reserve(length);
    out.append("<u:").append(ActionName, actionLength).append("Response xmlns:u=\"");
    // a service type holds nothing to escape, as a rule
    if (strpbrk(ServType, "<>&'\""))
        UpnpAppendXmlEscaped(out, ServType, typeLength);
    else
        out.append(ServType, typeLength);
    // The line break after the opening tag is written only when arguments follow; with none, the
    // closing tag comes directly after it.
    out.append(arguments.size() > 0 ? "\">\r\n" : "\">");
    for (const Argument &argument : arguments) {
        const char *name = nameOf(argument);
        out.append("<").append(name).append(">");
        writeValue(out, argument);
        out.append("</").append(name).append(">\r\n");
    }
    out.append("</u:").append(ActionName, actionLength).append("Response>\r\n");
    return out;
}

} // namespace

std::string UpnpActionResponseText(const char *ActionName, const char *ServType,
                                   std::initializer_list<std::pair<const char *, const char *>> arguments)
{
    size_t values = 0;
    // Half as much again leaves room for entities. A null value counts nothing here and is written
    // as an empty element.
    for (const auto &[name, value] : arguments)
        values += value ? strlen(value) + strlen(value) / 2 : 0;
    return responseText(
        ActionName, ServType, arguments, values, [](const auto &argument) { return argument.first; },
        [](std::string &out, const auto &argument) {
            if (argument.second)
                UpnpAppendXmlEscaped(out, argument.second, strlen(argument.second));
        });
}

std::string UpnpActionAnswerText(const char *ActionName, const char *ServType,
                                 std::initializer_list<UpnpAnswerArgument> arguments)
{
    size_t values = 0;
    // Values marked escaped are copied byte for byte, so their exact size is enough; the caller
    // must have escaped them already, or markup in them would become part of the answer.
    for (const UpnpAnswerArgument &a : arguments)
        values += a.value.size() + (a.escaped ? 0 : a.value.size() / 2);
    return responseText(
        ActionName, ServType, arguments, values, [](const UpnpAnswerArgument &a) { return a.name; },
        [](std::string &out, const UpnpAnswerArgument &a) {
            if (a.escaped)
                out.append(a.value);
            else
                UpnpAppendXmlEscaped(out, a.value.data(), a.value.size());
        });
}

namespace {

// The comparison uses the full node name, prefix included: "u:Stop" is not found by "Stop". The
// tag "*" matches any element.
bool namedElement(const IXML_Node *node, const char *tag)
{
    return node->nodeType == eELEMENT_NODE &&
           (strcmp(tag, "*") == 0 || (node->nodeName && strcmp(node->nodeName, tag) == 0));
}

// The first element named tag among node, its following siblings and their descendants, in
// document order.
IXML_Node *firstNamedFrom(IXML_Node *node, const char *tag)
{
    for (; node; node = node->nextSibling) {
        if (namedElement(node, tag))
            return node;
        // Descendants are searched before the next sibling, which gives document order. Recursion
        // goes only as deep as the tree is nested, since siblings are handled by the loop.
        if (IXML_Node *found = firstNamedFrom(node->firstChild, tag))
            return found;
    }
    return nullptr;
}

} // namespace

IXML_Node *UpnpFindElement(IXML_Node *node, const char *tag)
{
    if (!node || !tag)
        return nullptr;
    if (node->nodeType == eDOCUMENT_NODE)
        return firstNamedFrom(node->firstChild, tag);
    // The node itself may be the match, but its siblings are never searched: the walk starts at
    // its first child.
    return namedElement(node, tag) ? node : firstNamedFrom(node->firstChild, tag);
}
