#include "upnp/util/PlainXmlReader.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Deeper nesting is left to the library (requests are refused far earlier, see SoapDevice).
constexpr int kPlainMaxDepth = 96;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// By byte: 1 a name may start with it, 2 it may be in a name, 4 a text takes it as it is (no
// entity, control character, '<', ']' or byte of a UTF-8 sequence).
constexpr auto kByteKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool nameChar = letter || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
        const bool plain = (c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != ']') || c == '\t' || c == '\n' ||
                           c == '\r';
        kinds[static_cast<size_t>(c)] =
            static_cast<unsigned char>((letter ? 1 : 0) | (nameChar ? 2 : 0) | (plain ? 4 : 0));
    }
    return kinds;
}();

bool isNameStart(char c)
{
    return kByteKinds[static_cast<unsigned char>(c)] & 1;
}

bool isNameChar(char c)
{
    return kByteKinds[static_cast<unsigned char>(c)] & 2;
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

class PlainReader {
public:
    PlainReader(const char *text, size_t length) : p_(text), end_(text + length) {}
    // Whole, or only the element at the end of path; with flat, that element's names and its
    // children's texts, without a tree (null is returned then: see flatRead).
    IXML_Document *read(const XmlPathStep *path = nullptr, size_t steps = 0, XmlFlatElement *flat = nullptr);
    bool flatRead() const { return flatDone_; }

private:
    struct Declaration {
        std::string_view prefix; // empty for the default namespace
        std::string uri;
    };
    struct Attribute {
        std::string_view name;
        std::string value;
    };

    // How an element is read: built (into its parent), only checked, or one on the path (its
    // index there).
    static constexpr int kBuild = -2;
    static constexpr int kCheck = -1;
    // A child of the flat element (its text recorded), and what lies inside one (no element).
    static constexpr int kFlatChild = -3;
    static constexpr int kNoElement = -4;

    bool skipSpace();
    bool name(std::string_view &out);
    bool declaration();
    bool element(IXML_Node *parent, int depth, int level);
    bool attributes(std::vector<Attribute> &out, bool &empty);
    bool addElement(IXML_Node *parent, std::string_view qualified, const std::string *uri,
                    const std::vector<Attribute> &attributes, IXML_Node *&node);
    // The namespace of an element's name (null: none); false for names left to the library.
    bool namespaceOfElement(std::string_view qualified, size_t scopeMark, const std::string *&uri) const;
    // firstLevel: how the first element child is read; the others as laterLevel.
    bool content(IXML_Node *node, std::string_view qualified, int depth, int firstLevel, int laterLevel);
    // The declaration of prefix among scope_[first, last), the latest first.
    const std::string *namespaceOf(std::string_view prefix, size_t first, size_t last) const;

    const char *p_;
    const char *end_;
    IXML_Document *doc_ = nullptr;
    std::vector<Declaration> scope_;
    const XmlPathStep *path_ = nullptr;
    size_t steps_ = 0;
    bool kept_ = false; // the element at the end of the path was built
    XmlFlatElement *flat_ = nullptr;
    bool flatDone_ = false;
    std::vector<Attribute> attributeList_;
    std::string text_;
};

// Decodes entities and references of [from, to) into out; false for what the library refuses
// or this reader does not take.
bool decodeText(const char *from, const char *to, bool attribute, std::string &out)
{
    out.clear();
    out.reserve(static_cast<size_t>(to - from));
    for (const char *q = from; q < to;) {
        // a run of bytes taken as they are, at once
        const char *run = q;
        while (q < to && (kByteKinds[static_cast<unsigned char>(*q)] & 4))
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

bool PlainReader::skipSpace()
{
    const char *start = p_;
    while (p_ < end_ && isXmlSpace(*p_))
        ++p_;
    return p_ != start;
}

// A name of at most one colon, neither first nor last.
bool PlainReader::name(std::string_view &out)
{
    const char *start = p_;
    if (p_ >= end_ || !isNameStart(*p_))
        return false;
    int colons = 0;
    while (p_ < end_ && isNameChar(*p_))
        colons += *p_++ == ':' ? 1 : 0;
    out = std::string_view(start, static_cast<size_t>(p_ - start));
    return colons == 0 || (colons == 1 && out.back() != ':');
}

// "<?xml version=... ?>" of plain characters, in UTF-8 when it names an encoding.
bool PlainReader::declaration()
{
    static const char kClose[] = "?>";
    const size_t left = static_cast<size_t>(end_ - p_);
    const auto *close = static_cast<const char *>(memmem(p_, left, kClose, 2));
    if (!close || close - p_ < 6 || !isXmlSpace(p_[5]))
        return false;
    for (const char *q = p_ + 5; q < close; ++q) {
        const char c = *q;
        if (!isNameChar(c) && !isXmlSpace(c) && c != '=' && c != '"' && c != '\'')
            return false;
    }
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

const std::string *PlainReader::namespaceOf(std::string_view prefix, size_t first, size_t last) const
{
    for (size_t i = last; i-- > first;)
        if (scope_[i].prefix == prefix)
            return &scope_[i].uri;
    return nullptr;
}

// The attributes up to the end of the start tag; empty tells "/>".
bool PlainReader::attributes(std::vector<Attribute> &out, bool &empty)
{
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
        if (!spaced || !name(attributeName))
            return false;
        skipSpace();
        if (p_ >= end_ || *p_ != '=')
            return false;
        ++p_;
        skipSpace();
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\''))
            return false;
        const char quote = *p_++;
        const auto *close = static_cast<const char *>(memchr(p_, quote, static_cast<size_t>(end_ - p_)));
        for (const Attribute &a : out)
            if (a.name == attributeName)
                return false;
        // the list's strings are kept from element to element: their room is used again
        out.emplace_back();
        Attribute &attribute = out.back();
        attribute.name = attributeName;
        if (!close || !decodeText(p_, close, true, attribute.value))
            return false;
        p_ = close + 1;
        const bool declares = attributeName == "xmlns" || attributeName.substr(0, 6) == "xmlns:";
        // the library does not take an empty namespace name back out of scope
        if (declares && attribute.value.empty())
            return false;
        if (declares)
            scope_.push_back({attributeName.size() > 5 ? attributeName.substr(6) : std::string_view(), attribute.value});
    }
}

bool PlainReader::namespaceOfElement(std::string_view qualified, size_t scopeMark, const std::string *&uri) const
{
    const size_t colon = qualified.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
    // The library names an element by the declaration of an outer element before its own, and
    // an undeclared prefix now by no namespace, now by an empty one: both are left to it.
    const std::string *outer = namespaceOf(prefix, 0, scopeMark);
    const std::string *own = namespaceOf(prefix, scopeMark, scope_.size());
    if ((outer && own) || (!outer && !own && !prefix.empty()))
        return false;
    uri = outer ? outer : own;
    return true;
}

bool PlainReader::addElement(IXML_Node *parent, std::string_view qualified, const std::string *uri,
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
    if (uri && !setNodeField(node->namespaceURI, *uri))
        return false;
    for (const Attribute &a : attributes) {
        const std::string attributeName(a.name);
        IXML_Attr *attribute = nullptr;
        if (ixmlDocument_createAttributeEx(doc_, attributeName.c_str(), &attribute) != IXML_SUCCESS)
            return false;
        auto *attributeNode = reinterpret_cast<IXML_Node *>(attribute);
        IXML_Attr *replaced = nullptr;
        // the library names a declaration "xmlns:p" by prefix "xmlns" and local name "p"
        const bool declaresPrefix = a.name.size() > 6 && a.name.substr(0, 6) == "xmlns:";
        if (ixmlNode_setNodeValue(attributeNode, a.value.c_str()) != IXML_SUCCESS ||
            (declaresPrefix && (!setNodeField(attributeNode->prefix, "xmlns") ||
                                !setNodeField(attributeNode->localName, a.name.substr(6)))) ||
            ixmlElement_setAttributeNode(element, attribute, &replaced) != IXML_SUCCESS) {
            ixmlAttr_free(attribute);
            return false;
        }
    }
    return true;
}

// What follows the start tag, up to and with the end tag; node null: checked, not built.
bool PlainReader::content(IXML_Node *node, std::string_view qualified, int depth, int firstLevel, int laterLevel)
{
    // used up before the next element is read, as the attribute list
    std::string &text = text_;
    bool first = true;
    for (;;) {
        const auto *open = static_cast<const char *>(memchr(p_, '<', static_cast<size_t>(end_ - p_)));
        if (!open)
            return false;
        bool blank = true;
        for (const char *q = p_; q < open && blank; ++q)
            blank = isXmlSpace(*q);
        // the library keeps no text of whitespace alone
        if (!blank) {
            if (!decodeText(p_, open, false, text))
                return false;
            // the flat element holds no text of its own; a child's is recorded
            if (firstLevel == kFlatChild)
                return false;
            if (firstLevel == kNoElement) {
                flat_->children.back().text = text;
                flat_->children.back().hasText = true;
            }
            IXML_Node *textNode = nullptr;
            if (node && ixmlDocument_createTextNodeEx(doc_, text.c_str(), &textNode) != IXML_SUCCESS)
                return false;
            if (node && ixmlNode_appendChild(node, textNode) != IXML_SUCCESS) {
                ixmlNode_free(textNode);
                return false;
            }
            // the library's copy of a text node takes "#text" as its local name too
            if (node && steps_ > 0 && !setNodeField(textNode->localName, "#text"))
                return false;
        }
        p_ = open;
        if (end_ - p_ < 2)
            return false;
        if (p_[1] == '/') {
            p_ += 2;
            std::string_view closing;
            if (!name(closing) || closing != qualified)
                return false;
            skipSpace();
            if (p_ >= end_ || *p_ != '>')
                return false;
            ++p_;
            return true;
        }
        if (!element(node, depth + 1, first ? firstLevel : laterLevel))
            return false;
        first = false;
    }
}

bool PlainReader::element(IXML_Node *parent, int depth, int level)
{
    // at '<'; comments, CDATA and processing instructions are left to the library, and so is
    // an element inside a child of the flat element
    if (depth > kPlainMaxDepth || end_ - p_ < 2 || p_[1] == '!' || p_[1] == '?' || level == kNoElement)
        return false;
    ++p_;
    std::string_view qualified;
    if (!name(qualified))
        return false;
    const size_t scopeMark = scope_.size();
    // the list serves one element at a time: its attributes are used before any child is read
    std::vector<Attribute> &attributeList = attributeList_;
    attributeList.clear();
    bool empty = false;
    const std::string *uri = nullptr;
    if (!attributes(attributeList, empty) || !namespaceOfElement(qualified, scopeMark, uri))
        return false;
    int firstLevel = level, laterLevel = level;
    if (level >= 0) {
        const XmlPathStep &step = path_[level];
        const size_t colon = qualified.find(':');
        const std::string_view local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
        if ((step.namespaceUri && (!uri || *uri != step.namespaceUri)) || (step.localName && local != step.localName))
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
            flat_->name.assign(qualified);
            flat_->localName.assign(local);
            flat_->hasNamespace = uri != nullptr;
            flat_->namespaceUri = uri ? *uri : std::string();
            firstLevel = laterLevel = kFlatChild;
        }
    } else if (level == kFlatChild) {
        flat_->children.push_back({std::string(qualified), std::string(), false});
        firstLevel = laterLevel = kNoElement;
    }
    const bool build = level == kBuild || firstLevel == kBuild;
    IXML_Node *node = nullptr;
    if (build && !addElement(parent, qualified, uri, attributeList, node))
        return false;
    attributeList.clear();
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
    if (memchr(p_, '\0', static_cast<size_t>(end_ - p_)))
        return nullptr;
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
    flatDone_ = flat_ != nullptr;
    return doc_;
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
    out = XmlFlatElement();
    if (!text || !path || steps == 0)
        return false;
    PlainReader reader(text, length);
    reader.read(path, steps, &out);
    return reader.flatRead();
}

IXML_Document *xml_read_plain_element(const char *text, size_t length, const XmlPathStep *path, size_t steps)
{
    if (!text || !path || steps == 0)
        return nullptr;
    return PlainReader(text, length).read(path, steps);
}
