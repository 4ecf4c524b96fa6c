#include "upnp/util/PlainXmlReader.h"
#include "upnp/util/PeerXml.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Deeper nesting is left to the library (requests are refused far earlier, see SoapDevice).
constexpr int kPlainMaxDepth = 96;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Kinds of byte (kByteKinds): a name may start with it, it may be in a name, a text takes it as it
// is (no entity, control character, '<', ']' or byte of a UTF-8 sequence), it ends a scan of an
// attribute's value (a quote, or '>', which the depth scan reads as a tag's end).
constexpr unsigned char kNameStart = 1, kNameChar = 2, kPlain = 4, kValueStop = 8;

constexpr auto kByteKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool nameChar = letter || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
        const bool plain = (c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != ']') || c == '\t' || c == '\n' ||
                           c == '\r';
        const bool valueStop = c == '"' || c == '\'' || c == '>';
        kinds[static_cast<size_t>(c)] =
            static_cast<unsigned char>((letter ? kNameStart : 0) | (nameChar ? kNameChar : 0) | (plain ? kPlain : 0) |
                                       (valueStop ? kValueStop : 0));
    }
    return kinds;
}();

unsigned kindOf(char c)
{
    return kByteKinds[static_cast<unsigned char>(c)];
}

// The end of the run of plain bytes at q (of bytes that do not end an attribute's value too, with
// inValue): the first byte that is not, or end. Sixteen bytes are looked at at once where the
// machine can: most of a request is such runs.
template <bool inValue>
const char *plainRunEnd(const char *q, const char *end)
{
    constexpr unsigned mask = inValue ? kPlain | kValueStop : kPlain;
    const auto plain = [](char c) { return (kindOf(c) & mask) == kPlain; };
#ifdef __SSE2__
    if (q < end && !plain(*q))
        return q;
    const __m128i space = _mm_set1_epi8(0x20), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<');
    const __m128i bracket = _mm_set1_epi8(']'), quot = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\''),
                  gt = _mm_set1_epi8('>');
    while (end - q >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        // control characters (tabs and line ends among them) and bytes from 0x80, which are
        // negative as signed bytes; then the others of no kPlain (or of kValueStop)
        __m128i odd = _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, amp));
        odd = _mm_or_si128(odd, _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, bracket)));
        if constexpr (inValue)
            odd = _mm_or_si128(odd, _mm_or_si128(_mm_cmpeq_epi8(v, quot),
                                                 _mm_or_si128(_mm_cmpeq_epi8(v, apos), _mm_cmpeq_epi8(v, gt))));
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(odd));
        if (bits == 0) {
            q += 16;
            continue;
        }
        q += __builtin_ctz(bits);
        if (!plain(*q))
            return q;
        ++q; // a tab or line end
    }
#endif
    while (q < end && plain(*q))
        ++q;
    return q;
}

// The end of the run of name bytes at q: the first byte that may not be in a name, or end;
// colons: how many ':' are among them (1 or 2 for more), firstColon: where the first is.
const char *nameRunEnd(const char *q, const char *end, int &colons, const char *&firstColon)
{
    colons = 0;
    firstColon = nullptr;
    const auto count = [&](const char *at, unsigned bits) {
        if (bits == 0)
            return;
        if (!firstColon)
            firstColon = at + __builtin_ctz(bits);
        colons += __builtin_popcount(bits) > 1 ? 2 : 1;
    };
#ifdef __SSE2__
    const __m128i caseBit = _mm_set1_epi8(0x20), a = _mm_set1_epi8('a'), zero = _mm_set1_epi8('0');
    const __m128i letters = _mm_set1_epi8(25), digits = _mm_set1_epi8(9);
    const __m128i underscore = _mm_set1_epi8('_'), dot = _mm_set1_epi8('.'), dash = _mm_set1_epi8('-'),
                  colon = _mm_set1_epi8(':');
    while (end - q >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        // letters and digits as distances from 'a' and '0' no greater than 25 and 9 (unsigned)
        const __m128i fromA = _mm_sub_epi8(_mm_or_si128(v, caseBit), a);
        const __m128i fromZero = _mm_sub_epi8(v, zero);
        const __m128i colonAt = _mm_cmpeq_epi8(v, colon);
        __m128i in = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(fromA, letters), fromA),
                                  _mm_cmpeq_epi8(_mm_min_epu8(fromZero, digits), fromZero));
        in = _mm_or_si128(in, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, underscore), _mm_cmpeq_epi8(v, dot)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, dash), colonAt)));
        const unsigned out = ~static_cast<unsigned>(_mm_movemask_epi8(in)) & 0xFFFF;
        const unsigned inName = out != 0 ? (1u << __builtin_ctz(out)) - 1 : 0xFFFF;
        count(q, static_cast<unsigned>(_mm_movemask_epi8(colonAt)) & inName);
        if (out != 0)
            return q + __builtin_ctz(out);
        q += 16;
    }
#endif
    for (; q < end && (kindOf(*q) & kNameChar); ++q)
        if (*q == ':')
            count(q, 1);
    return q;
}

bool isNameStart(char c)
{
    return kindOf(c) & kNameStart;
}

bool isNameChar(char c)
{
    return kindOf(c) & kNameChar;
}

// The length of the UTF-8 sequence at p (shortest form, no surrogates, at most U+10FFFF), 0
// when it is broken.
size_t utf8Length(const char *p, const char *end)
{
    const auto b = [&](size_t i) { return static_cast<unsigned char>(p[i]); };
    const unsigned char c = b(0);
    size_t n;
    unsigned min;
    unsigned code;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, min = 0x80, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, min = 0x800, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    if (static_cast<size_t>(end - p) < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b(i) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        return 0;
    return n;
}

void appendUtf8(std::string &out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A character reference's code ("#65" or "#x41"), 0 when it is none or names no XML character.
unsigned referenceCode(std::string_view ref)
{
    if (ref.size() < 2 || ref[0] != '#')
        return 0;
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 6)
        return 0;
    unsigned code = 0;
    for (char c : digits) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return 0;
        code = code * (hex ? 16 : 10) + d;
    }
    const bool xmlChar = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    return xmlChar ? code : 0;
}

// Replaces a node field the library owns (and frees).
bool setNodeField(char *&field, std::string_view value)
{
    auto *copy = static_cast<char *>(malloc(value.size() + 1));
    if (!copy)
        return false;
    memcpy(copy, value.data(), value.size());
    copy[value.size()] = '\0';
    free(field);
    field = copy;
    return true;
}

// Decodes entities and references of [from, to) onto the end of out; false for what the
// library refuses or this reader does not take.
bool decodeText(const char *from, const char *to, bool attribute, std::string &out)
{
    out.reserve(out.size() + static_cast<size_t>(to - from));
    for (const char *q = from; q < to;) {
        // a run of bytes taken as they are, at once
        const char *run = q;
        while (q < to && (kindOf(*q) & kPlain))
            ++q;
        if (q > run) {
            out.append(run, static_cast<size_t>(q - run));
            continue;
        }
        const auto c = static_cast<unsigned char>(*q);
        if (c == '&') {
            const auto *semicolon = static_cast<const char *>(memchr(q, ';', static_cast<size_t>(to - q)));
            if (!semicolon || semicolon - q > 10)
                return false;
            const std::string_view ref(q + 1, static_cast<size_t>(semicolon - q - 1));
            if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "amp")
                out += '&';
            else if (ref == "apos")
                out += '\'';
            else if (ref == "quot")
                out += '"';
            else if (const unsigned code = referenceCode(ref))
                appendUtf8(out, code);
            else
                return false;
            q = semicolon + 1;
        } else if (c == '<' || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            return false;
        } else if (c >= 0x80) {
            const size_t n = utf8Length(q, to);
            if (n == 0)
                return false;
            out.append(q, n);
            q += n;
        } else if (!attribute && c == ']' && to - q >= 3 && q[1] == ']' && q[2] == '>') {
            return false;
        } else {
            out += static_cast<char>(c);
            ++q;
        }
    }
    return true;
}

class PlainReader {
public:
    PlainReader(const char *text, size_t length) : p_(text), end_(text + length)
    {
        scope_.clear();
        attributeList_.clear();
    }
    ~PlainReader()
    {
        // what a large text made room for is not kept
        if (scope_.capacity() > 64 || attributeList_.capacity() > 64 || text_.capacity() > 4096)
            lists_ = Lists();
    }
    // Whole, or only the element at the end of path; with flat, that element's names and its
    // children's texts, without a tree (null is returned then: see flatRead).
    IXML_Document *read(const XmlPathStep *path = nullptr, size_t steps = 0, XmlFlatElement *flat = nullptr);
    bool flatRead() const { return flatDone_; }

private:
    // A text read: the bytes themselves where reading changes nothing (the usual case), else
    // what they read as.
    struct Value {
        std::string_view raw;
        std::string decoded;
        bool isDecoded = false;
        std::string_view view() const { return isDecoded ? std::string_view(decoded) : raw; }
        // plain: the bytes are all of kind kPlain (reading keeps them)
        bool read(const char *from, const char *to, bool plain)
        {
            raw = std::string_view(from, static_cast<size_t>(to - from));
            isDecoded = !plain;
            decoded.clear();
            return plain || decodeText(from, to, true, decoded);
        }
    };
    struct Declaration {
        std::string_view prefix; // empty for the default namespace
        Value uri;
    };
    struct Attribute {
        std::string_view name;
        Value value;
    };

    // How an element is read: built (into its parent), only checked, or one on the path (its
    // index there).
    static constexpr int kBuild = -2;
    static constexpr int kCheck = -1;
    // The children of the flat element (read by flatChild).
    static constexpr int kFlatChild = -3;

    // The lists of one reading, kept by each thread for the next so that their room is made once.
    struct Lists {
        std::vector<Declaration> scope;
        std::vector<Attribute> attributes;
        std::string text;
    };
    static Lists &lists()
    {
        thread_local Lists kept;
        return kept;
    }

    bool skipSpace();
    // colonAt: where its colon is (npos: none)
    bool name(std::string_view &out, size_t &colonAt);
    bool declaration();
    bool element(IXML_Node *parent, int depth, int level);
    // A start tag after its '<': its name, where its colon is, its namespace, its attributes (in
    // attributeList_, their declarations onto the scope) and whether it is an empty-element tag.
    bool startTag(int depth, std::string_view &qualified, size_t &colon, const Value *&uri, bool &empty);
    // The end tag of the element so named, at its "</".
    bool endTag(std::string_view qualified);
    // The text from here to the next '<' (open): whitespace alone (blank) or of plain bytes
    // alone (plain); false when no '<' follows.
    bool textBefore(const char *&open, bool &blank, bool &plain) const;
    // A child of the flat element, at its '<': its name and text recorded; it holds no element.
    bool flatChild(int depth);
    bool attributes(std::vector<Attribute> &out, bool &empty);
    bool addElement(IXML_Node *parent, std::string_view qualified, const Value *uri,
                    const std::vector<Attribute> &attributes, IXML_Node *&node);
    // The namespace of an element's name (null: none); false for names left to the library.
    bool namespaceOfElement(std::string_view qualified, size_t colon, size_t scopeMark, const Value *&uri) const;
    // firstLevel: how the first element child is read; the others as laterLevel.
    bool content(IXML_Node *node, std::string_view qualified, int depth, int firstLevel, int laterLevel);
    // The declaration of prefix among scope_[first, last), the latest first.
    const Value *namespaceOf(std::string_view prefix, size_t first, size_t last) const;
    // [from, to) onto the flat element's texts as a text read (or as it is), ended by '\0';
    // view: where it is.
    bool flatText(const char *from, const char *to, bool read, std::string_view &view);

    Lists &lists_ = lists();
    const char *p_;
    const char *end_;
    IXML_Document *doc_ = nullptr;
    std::vector<Declaration> &scope_ = lists_.scope;
    const XmlPathStep *path_ = nullptr;
    size_t steps_ = 0;
    bool kept_ = false; // the element at the end of the path was built
    XmlFlatElement *flat_ = nullptr;
    bool flatDone_ = false;
    std::vector<Attribute> &attributeList_ = lists_.attributes;
    std::string &text_ = lists_.text;
    int deepest_ = 0;           // of elements that are not empty-element tags
    bool angleInValue_ = false; // an attribute's value holds '>'
};

bool PlainReader::skipSpace()
{
    const char *q = p_;
    while (q < end_ && isXmlSpace(*q))
        ++q;
    const bool skipped = q != p_;
    p_ = q;
    return skipped;
}

// A name of at most one colon, neither first nor last.
bool PlainReader::name(std::string_view &out, size_t &colonAt)
{
    const char *const start = p_;
    if (start >= end_ || !isNameStart(*start))
        return false;
    int colons;
    const char *colon;
    const char *q = nameRunEnd(start + 1, end_, colons, colon);
    p_ = q;
    out = std::string_view(start, static_cast<size_t>(q - start));
    colonAt = colons == 0 ? std::string_view::npos : static_cast<size_t>(colon - start);
    return colons == 0 || (colons == 1 && colon + 1 < q);
}

// "<?xml version=... ?>" of plain characters, in UTF-8 when it names an encoding.
bool PlainReader::declaration()
{
    // its characters up to the first "?>", which nothing before it may hold a '?' of
    if (end_ - p_ < 6 || !isXmlSpace(p_[5]))
        return false;
    const char *close = p_ + 5;
    while (close < end_ && (isNameChar(*close) || isXmlSpace(*close) || *close == '=' || *close == '"' || *close == '\''))
        ++close;
    if (end_ - close < 2 || close[0] != '?' || close[1] != '>')
        return false;
    // as lowered text: "encoding", then its quoted value "utf-8"
    const auto lowerIs = [](const char *at, const char *end, std::string_view want) {
        if (static_cast<size_t>(end - at) < want.size())
            return false;
        for (size_t i = 0; i < want.size(); ++i) {
            const char c = at[i];
            if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != want[i])
                return false;
        }
        return true;
    };
    const char *encoding = p_ + 5;
    while (encoding < close && !lowerIs(encoding, close, "encoding"))
        ++encoding;
    if (encoding < close) {
        const char *value = encoding;
        while (value < close && *value != '"' && *value != '\'')
            ++value;
        if (value == close || !lowerIs(value + 1, close + 1, "utf-8") || (value[6] != '"' && value[6] != '\''))
            return false;
    }
    p_ = close + 2;
    return true;
}

const PlainReader::Value *PlainReader::namespaceOf(std::string_view prefix, size_t first, size_t last) const
{
    for (size_t i = last; i-- > first;)
        if (scope_[i].prefix == prefix)
            return &scope_[i].uri;
    return nullptr;
}

// The attributes up to the end of the start tag; empty tells "/>".
bool PlainReader::attributes(std::vector<Attribute> &out, bool &empty)
{
    // most elements have none
    if (p_ < end_ && *p_ == '>') {
        ++p_;
        return true;
    }
    for (;;) {
        const bool spaced = skipSpace();
        if (p_ >= end_)
            return false;
        if (*p_ == '>') {
            ++p_;
            return true;
        }
        if (*p_ == '/') {
            if (end_ - p_ < 2 || p_[1] != '>')
                return false;
            p_ += 2;
            empty = true;
            return true;
        }
        std::string_view attributeName;
        size_t colon;
        if (!spaced || !name(attributeName, colon))
            return false;
        skipSpace();
        if (p_ >= end_ || *p_ != '=')
            return false;
        ++p_;
        skipSpace();
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\''))
            return false;
        const char quote = *p_++;
        // up to the quote that ends it, over plain bytes (the usual value), else found and read
        const char *close = p_;
        bool plain = true;
        for (;; ++close) {
            close = plainRunEnd<true>(close, end_);
            if (close >= end_ || *close == quote)
                break;
            if (*close == '>') {
                angleInValue_ = true;
            } else if (*close != '"' && *close != '\'') {
                plain = false;
                break;
            }
        }
        if (!plain) {
            close = static_cast<const char *>(memchr(close, quote, static_cast<size_t>(end_ - close)));
            if (close && memchr(p_, '>', static_cast<size_t>(close - p_)))
                angleInValue_ = true;
        } else if (close >= end_) {
            close = nullptr;
        }
        for (const Attribute &a : out)
            if (a.name == attributeName)
                return false;
        out.emplace_back();
        Attribute &attribute = out.back();
        attribute.name = attributeName;
        if (!close || !attribute.value.read(p_, close, plain))
            return false;
        p_ = close + 1;
        const bool declares = attributeName == "xmlns" || attributeName.substr(0, 6) == "xmlns:";
        // the library does not take an empty namespace name back out of scope
        if (declares && attribute.value.view().empty())
            return false;
        if (declares)
            scope_.push_back({attributeName.size() > 5 ? attributeName.substr(6) : std::string_view(), attribute.value});
    }
}

bool PlainReader::namespaceOfElement(std::string_view qualified, size_t colon, size_t scopeMark,
                                     const Value *&uri) const
{
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
    // The library names an element by the declaration of an outer element before its own, and
    // an undeclared prefix now by no namespace, now by an empty one: both are left to it.
    const Value *outer = namespaceOf(prefix, 0, scopeMark);
    const Value *own = scopeMark < scope_.size() ? namespaceOf(prefix, scopeMark, scope_.size()) : nullptr;
    if ((outer && own) || (!outer && !own && !prefix.empty()))
        return false;
    uri = outer ? outer : own;
    return true;
}

bool PlainReader::addElement(IXML_Node *parent, std::string_view qualified, const Value *uri,
                             const std::vector<Attribute> &attributes, IXML_Node *&node)
{
    const size_t colon = qualified.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
    const std::string tag(qualified);
    IXML_Element *element = nullptr;
    if (ixmlDocument_createElementEx(doc_, tag.c_str(), &element) != IXML_SUCCESS)
        return false;
    node = reinterpret_cast<IXML_Node *>(element);
    // in the tree at once: it goes with the document should anything below fail
    if (ixmlNode_appendChild(parent, node) != IXML_SUCCESS) {
        ixmlElement_free(element);
        return false;
    }
    if (!prefix.empty() && !setNodeField(node->prefix, prefix))
        return false;
    if (!setNodeField(node->localName, prefix.empty() ? qualified : qualified.substr(colon + 1)))
        return false;
    if (uri && !setNodeField(node->namespaceURI, uri->view()))
        return false;
    for (const Attribute &a : attributes) {
        const std::string attributeName(a.name);
        const std::string value(a.value.view());
        IXML_Attr *attribute = nullptr;
        if (ixmlDocument_createAttributeEx(doc_, attributeName.c_str(), &attribute) != IXML_SUCCESS)
            return false;
        auto *attributeNode = reinterpret_cast<IXML_Node *>(attribute);
        IXML_Attr *replaced = nullptr;
        // the library names a declaration "xmlns:p" by prefix "xmlns" and local name "p"
        const bool declaresPrefix = a.name.size() > 6 && a.name.substr(0, 6) == "xmlns:";
        if (ixmlNode_setNodeValue(attributeNode, value.c_str()) != IXML_SUCCESS ||
            (declaresPrefix && (!setNodeField(attributeNode->prefix, "xmlns") ||
                                !setNodeField(attributeNode->localName, a.name.substr(6)))) ||
            ixmlElement_setAttributeNode(element, attribute, &replaced) != IXML_SUCCESS) {
            ixmlAttr_free(attribute);
            return false;
        }
    }
    return true;
}

bool PlainReader::flatText(const char *from, const char *to, bool read, std::string_view &view)
{
    std::string &texts = flat_->texts;
    // Room for it was made at the start (what is read is never longer than its bytes, and each
    // text has bytes of its own for its '\0'), so views taken before stay valid.
    if (texts.size() + static_cast<size_t>(to - from) + 1 > texts.capacity())
        return false;
    const size_t start = texts.size();
    if (!read)
        texts.append(from, static_cast<size_t>(to - from));
    else if (!decodeText(from, to, false, texts))
        return false;
    view = std::string_view(texts.data() + start, texts.size() - start);
    texts += '\0';
    return true;
}

bool PlainReader::textBefore(const char *&open, bool &blank, bool &plain) const
{
    open = p_;
    while (open < end_ && isXmlSpace(*open))
        ++open;
    blank = open < end_ && *open == '<';
    open = plainRunEnd<false>(open, end_);
    plain = open < end_ && *open == '<';
    if (!plain)
        open = static_cast<const char *>(memchr(open, '<', static_cast<size_t>(end_ - open)));
    return open != nullptr;
}

bool PlainReader::endTag(std::string_view qualified)
{
    // the end tag's name is the start tag's, and no longer
    p_ += 2;
    const size_t n = qualified.size();
    if (static_cast<size_t>(end_ - p_) < n)
        return false;
#ifdef __SSE2__
    // the usual name, compared at once where sixteen bytes of both lie in the text
    if (n <= 16 && end_ - p_ >= 16) {
        const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p_)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i *>(qualified.data())));
        const unsigned want = (1u << n) - 1;
        if ((static_cast<unsigned>(_mm_movemask_epi8(same)) & want) != want)
            return false;
    } else
#endif
        if (memcmp(p_, qualified.data(), n) != 0)
        return false;
    p_ += n;
    if (p_ < end_ && isNameChar(*p_))
        return false;
    skipSpace();
    if (p_ >= end_ || *p_ != '>')
        return false;
    ++p_;
    return true;
}

// What follows the start tag, up to and with the end tag; node null: checked, not built.
bool PlainReader::content(IXML_Node *node, std::string_view qualified, int depth, int firstLevel, int laterLevel)
{
    bool first = true;
    for (;;) {
        const char *open;
        bool blank, plain;
        if (!textBefore(open, blank, plain))
            return false;
        // the library keeps no text of whitespace alone
        if (!blank) {
            // the flat element holds no text of its own
            if (firstLevel == kFlatChild)
                return false;
            if (node) {
                // used up before the next element is read, as the attribute list
                text_.clear();
                if (!decodeText(p_, open, false, text_))
                    return false;
                IXML_Node *textNode = nullptr;
                if (ixmlDocument_createTextNodeEx(doc_, text_.c_str(), &textNode) != IXML_SUCCESS)
                    return false;
                if (ixmlNode_appendChild(node, textNode) != IXML_SUCCESS) {
                    ixmlNode_free(textNode);
                    return false;
                }
                // the library's copy of a text node takes "#text" as its local name too
                if (steps_ > 0 && !setNodeField(textNode->localName, "#text"))
                    return false;
            } else if (!plain) {
                text_.clear();
                if (!decodeText(p_, open, false, text_))
                    return false;
            }
        }
        p_ = open;
        if (end_ - p_ < 2)
            return false;
        if (p_[1] == '/')
            return endTag(qualified);
        const bool read = firstLevel == kFlatChild ? flatChild(depth + 1)
                                                   : element(node, depth + 1, first ? firstLevel : laterLevel);
        if (!read)
            return false;
        first = false;
    }
}

bool PlainReader::startTag(int depth, std::string_view &qualified, size_t &colon, const Value *&uri, bool &empty)
{
    ++p_;
    const size_t scopeMark = scope_.size();
    if (!name(qualified, colon))
        return false;
    // the list serves one element at a time: its attributes are used before any child is read
    attributeList_.clear();
    empty = false;
    if (!attributes(attributeList_, empty) || !namespaceOfElement(qualified, colon, scopeMark, uri))
        return false;
    if (!empty && depth > deepest_)
        deepest_ = depth;
    return true;
}

bool PlainReader::flatChild(int depth)
{
    // as element() reads one, then content() its text, which nothing but the end tag follows
    if (depth > kPlainMaxDepth || end_ - p_ < 2 || p_[1] == '!' || p_[1] == '?')
        return false;
    const size_t scopeMark = scope_.size();
    std::string_view qualified;
    size_t colon;
    const Value *uri = nullptr;
    bool empty;
    if (!startTag(depth, qualified, colon, uri, empty))
        return false;
    XmlFlatElement::Child &child = flat_->children.emplace_back(XmlFlatElement::Child{qualified, {}, false});
    if (!empty) {
        const char *open;
        bool blank, plain;
        if (!textBefore(open, blank, plain))
            return false;
        if (!blank) {
            if (!flatText(p_, open, !plain, child.text))
                return false;
            child.hasText = true;
        }
        p_ = open;
        if (end_ - p_ < 2 || p_[1] != '/' || !endTag(qualified))
            return false;
    }
    scope_.resize(scopeMark);
    return true;
}

bool PlainReader::element(IXML_Node *parent, int depth, int level)
{
    // at '<'; comments, CDATA and processing instructions are left to the library
    if (depth > kPlainMaxDepth || end_ - p_ < 2 || p_[1] == '!' || p_[1] == '?')
        return false;
    const size_t scopeMark = scope_.size();
    std::string_view qualified;
    size_t colon;
    const Value *uri = nullptr;
    bool empty;
    if (!startTag(depth, qualified, colon, uri, empty))
        return false;
    int firstLevel = level, laterLevel = level;
    if (level >= 0) {
        const XmlPathStep &step = path_[level];
        const std::string_view local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
        if ((step.namespaceUri && (!uri || uri->view() != step.namespaceUri)) ||
            (step.localName && local != step.localName))
            return false;
        const bool last = static_cast<size_t>(level) + 1 == steps_;
        if (last) {
            parent = reinterpret_cast<IXML_Node *>(doc_);
            kept_ = true;
        }
        firstLevel = last ? kBuild : level + 1;
        laterLevel = last ? kBuild : kCheck;
        if (last && flat_) {
            flat_->children.reserve(8);
            flat_->name = qualified;
            flat_->localName = local;
            flat_->hasNamespace = uri != nullptr;
            // a declaration's value read is copied: the scope goes with the element
            if (uri && !uri->isDecoded)
                flat_->namespaceUri = uri->raw;
            else if (uri && !flatText(uri->decoded.data(), uri->decoded.data() + uri->decoded.size(), false,
                                      flat_->namespaceUri))
                return false;
            firstLevel = laterLevel = kFlatChild;
        }
    }
    const bool build = level == kBuild || firstLevel == kBuild;
    IXML_Node *node = nullptr;
    if (build && !addElement(parent, qualified, uri, attributeList_, node))
        return false;
    attributeList_.clear();
    if (!empty && !content(node, qualified, depth, firstLevel, laterLevel))
        return false;
    scope_.resize(scopeMark);
    return true;
}

IXML_Document *PlainReader::read(const XmlPathStep *path, size_t steps, XmlFlatElement *flat)
{
    path_ = path;
    steps_ = path ? steps : 0;
    flat_ = steps_ > 0 ? flat : nullptr;
    // what UpnpParseXml refuses for its size is not read either, nor made to cost what it
    // would cost the library
    if (memchr(p_, '\0', static_cast<size_t>(end_ - p_)) || UpnpXmlTextOverLimits(p_, static_cast<size_t>(end_ - p_)))
        return nullptr;
    if (flat_)
        flat_->texts.reserve(static_cast<size_t>(end_ - p_) + 1);
    if (end_ - p_ >= 5 && memcmp(p_, "<?xml", 5) == 0) {
        if (!declaration())
            return nullptr;
    }
    skipSpace();
    // a flat read builds nothing
    if (p_ >= end_ || *p_ != '<' || (!flat_ && ixmlDocument_createDocumentEx(&doc_) != IXML_SUCCESS))
        return nullptr;
    const int level = steps_ > 0 ? 0 : kBuild;
    if (!element(reinterpret_cast<IXML_Node *>(doc_), 1, level) || (skipSpace(), p_ != end_) ||
        (steps_ > 0 && !kept_)) {
        if (doc_)
            ixmlDocument_free(doc_);
        return nullptr;
    }
    if (flat_) {
        flat_->depth = angleInValue_ ? -1 : deepest_;
        flatDone_ = true;
    }
    return doc_;
}

void clearFlat(XmlFlatElement &flat)
{
    flat.name = flat.localName = flat.namespaceUri = std::string_view();
    flat.hasNamespace = false;
    flat.children.clear();
    flat.depth = -1;
    flat.texts.clear();
}

} // namespace

IXML_Document *xml_read_plain_document(const char *text, size_t length)
{
    if (!text)
        return nullptr;
    return PlainReader(text, length).read();
}

bool xml_read_plain_children(const char *text, size_t length, const XmlPathStep *path, size_t steps,
                             XmlFlatElement &out)
{
    clearFlat(out);
    if (!text || !path || steps == 0)
        return false;
    PlainReader reader(text, length);
    reader.read(path, steps, &out);
    if (!reader.flatRead())
        clearFlat(out);
    return reader.flatRead();
}

IXML_Document *xml_read_plain_element(const char *text, size_t length, const XmlPathStep *path, size_t steps)
{
    if (!text || !path || steps == 0)
        return nullptr;
    return PlainReader(text, length).read(path, steps);
}
