#include "dms/server/DMS_ContentDirectory.h"

#include "dms/cds/CDS_Model.h"
#include "dms/db/ZLT_DBBrowse.h"
#include "dms/db/ZLT_SQLite3.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/server/DMS_Server.h"
#include "dms/server/UpnpEvent.h"
#include "dms/util/Util.h"
#include "upnp/util/UpnpTools.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The DLNA profile a picture's protocolInfo names (its thumbnail row's, labelled by its size),
// JPEG_TN when it names none.
std::string pictureProfile(const char *protocolInfo)
{
    static const char kKey[] = "DLNA.ORG_PN=";
    const char *at = protocolInfo ? strstr(protocolInfo, kKey) : nullptr;
    if (!at)
        return "JPEG_TN";
    at += sizeof(kKey) - 1;
    size_t n = 0;
    while (isupper(static_cast<unsigned char>(at[n])) || isdigit(static_cast<unsigned char>(at[n])) || at[n] == '_')
        ++n;
    return n > 0 ? std::string(at, n) : std::string("JPEG_TN");
}

const char *textOf(const char *s)
{
    return s ? s : "";
}

bool hasText(const char *s)
{
    return s && *s;
}

// The text cut to width - 1 bytes, terminated.
void cutCopy(char *out, size_t width, const char *text)
{
    const size_t n = strnlen(text, width - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

const char *cdsServiceType(const Server *server)
{
    const uint32_t type = server && server->contentDirectory ? server->contentDirectory->serviceType : 0;
    return Service_GetTypeText(type);
}

// Keeps what was written before the object when the object cannot be written whole.
int finishObject(DidlDocument *doc, uint32_t before, bool ok)
{
    if (ok)
        return 0;
    DIDL_Truncate(doc, before);
    return CDS_ERR_WRITE;
}

// Escaped text between raw tags (URLs hold none of the escaped characters but stay safe).
bool appendEnclosed(DidlDocument *doc, const char *open, const char *text, const char *close)
{
    const char *value = textOf(text);
    char *escaped = nullptr;
    if (DIDL_CheckSpetialChar(value) && !(value = escaped = DIDL_changeSpetialChar(value)))
        return false;
    const bool ok = DIDL_AppendString(doc, open) && DIDL_AppendString(doc, value) && DIDL_AppendString(doc, close);
    free(escaped);
    return ok;
}

// The name a class is written as (CDS_GetWrittenClassName), its length known; no data when it
// holds a character to escape (none does).
std::string_view plainClassName(int32_t classType)
{
    static const auto *const kNames = [] {
        auto *names = new std::string_view[CDS_CLASS_COUNT];
        for (int32_t code = 0; code < CDS_CLASS_COUNT; ++code) {
            const char *name = CDS_GetWrittenClassName(code);
            if (const size_t n = DIDL_PlainLength(name); n != SIZE_MAX)
                names[code] = std::string_view(name, n);
        }
        return names;
    }();
    return kNames[classType >= 0 && classType < CDS_CLASS_COUNT ? classType : 0];
}

// A literal as a template argument, so that its escaped form is made at compile time.
template <size_t N> struct Literal {
    char text[N];
    constexpr Literal(const char (&literal)[N]) { std::copy_n(literal, N, text); }
};

// A span of an object's text, no value escaped, made up in the document's form (an escaped
// document takes its literals escaped beforehand): it refuses a value that would need escaping,
// and a span too long for one append (the object is then written append by append, as ever, into
// the same text). It is made up where the document's text ends, so that appending it copies
// nothing: nothing else is appended while a span is made up.
class PlainParts {
public:
    explicit PlainParts(DidlDocument *doc)
        : out_(DIDL_FreeRoom(doc, kRoom)), escaped_(doc && doc->escaped), plain_(out_ != nullptr)
    {
    }
    template <Literal L> void raw()
    {
        static constexpr auto kEscaped = DIDL_EscapedLiteral(L.text);
        if (escaped_)
            put(kEscaped.text, kEscaped.size, sizeof(L.text) - 1);
        else
            put(L.text, sizeof(L.text) - 1, sizeof(L.text) - 1);
    }
    // a text that holds no special character (a number)
    void plain(std::string_view part) { put(part.data(), part.size(), part.size()); }
    void value(const char *text)
    {
        const size_t n = text ? DIDL_PlainLength(text) : SIZE_MAX;
        if (n == SIZE_MAX)
            plain_ = false;
        else
            put(text, n, n);
    }
    // raw, value, raw: an attribute or an element around a value
    template <Literal Open, Literal Close> void around(const char *text)
    {
        raw<Open>();
        value(text);
        raw<Close>();
    }
    // the same around an object's class name
    template <Literal Open, Literal Close> void aroundClass(int32_t classType)
    {
        raw<Open>();
        if (const std::string_view name = plainClassName(classType); name.data())
            plain(name);
        else
            value(CDS_GetWrittenClassName(classType));
        raw<Close>();
    }
    // True when the span went in whole (it takes less than DIDL_PIECE_MAX bytes in the plain
    // form). Made up in the document's text, a span refused leaves the text as
    // it was.
    bool appendTo(DidlDocument *doc)
    {
        if (plain_ && rawLength_ < DIDL_PIECE_MAX && DIDL_AppendWritten(doc, std::string_view(out_, length_), rawLength_))
            return true;
        if (out_)
            doc->text[doc->length] = '\0';
        return false;
    }

private:
    // n bytes written that are raw bytes in the plain form; the limit on these is checked at the
    // end: a span over it is also over the room, which an entity for each byte fills
    void put(const char *part, size_t n, size_t raw)
    {
        if (plain_ && n <= kRoom - length_) {
            memcpy(out_ + length_, part, n);
            length_ += n;
            rawLength_ += raw;
        } else {
            plain_ = false;
        }
    }
    // an entity is at most six bytes
    static constexpr size_t kRoom = 6 * DIDL_PIECE_MAX;
    char *out_;
    size_t length_ = 0;
    size_t rawLength_ = 0;
    bool escaped_;
    bool plain_;
};

// A container whose values need no escaping (the usual case), in one piece: the text the
// pieces one by one would make.
bool writePlainContainer(DidlDocument *doc, const ZLT_ContainerInfo &c, int64_t childCount, bool withAlbumInfo)
{
    char count[32], restricted[32], searchable[32];
    PlainParts parts(doc);
    parts.raw<"<container">();
    if (hasText(c.browseID))
        parts.around<" id=\"", "\"">(c.browseID);
    if (hasText(c.parentID))
        parts.around<" parentID=\"", "\"">(c.parentID);
    // plain numbers, as DIDL_ValueText writes any but a duration
    const auto number = [](int64_t n, char(&buffer)[32]) {
        return std::string_view(buffer, static_cast<size_t>(std::to_chars(buffer, buffer + sizeof buffer, n).ptr - buffer));
    };
    parts.raw<" childCount=\"">();
    parts.plain(number(childCount, count));
    parts.raw<"\" restricted=\"">();
    parts.plain(number(c.restricted, restricted));
    parts.raw<"\" searchable=\"">();
    parts.plain(number(c.searchable, searchable));
    parts.raw<"\">">();
    if (hasText(c.title))
        parts.around<"<dc:title>", "</dc:title>">(c.title);
    parts.aroundClass<"<upnp:class>", "</upnp:class>">(c.classType);
    if (withAlbumInfo && hasText(c.albumArt))
        parts.around<"<zelta:AlbumInfo>", "</zelta:AlbumInfo>">(c.albumArt);
    parts.raw<"</container>">();
    return parts.appendTo(doc);
}

bool writeContainer(DidlDocument *doc, const ZLT_ContainerInfo &c, int64_t childCount, bool withAlbumInfo)
{
    if (writePlainContainer(doc, c, childCount, withAlbumInfo))
        return true;
    return DIDL_AppendString(doc, "<container") && (!hasText(c.browseID) || DIDL_AppendParam(doc, "id", c.browseID)) &&
           (!hasText(c.parentID) || DIDL_AppendParam(doc, "parentID", c.parentID)) &&
           DIDL_AppendValue(doc, "childCount", childCount) && DIDL_AppendValue(doc, "restricted", c.restricted) &&
           DIDL_AppendValue(doc, "searchable", c.searchable) && DIDL_AppendString(doc, ">") &&
           (!hasText(c.title) || DIDL_AppendTag(doc, "dc:title", c.title)) &&
           DIDL_AppendTag(doc, "upnp:class", CDS_GetWrittenClassName(c.classType)) &&
           (!withAlbumInfo || !hasText(c.albumArt) || DIDL_AppendTag(doc, "zelta:AlbumInfo", c.albumArt)) &&
           DIDL_AppendString(doc, "</container>");
}

int writeContainerExtend(const ZLT_ContainerInfo &c, DidlDocument *doc)
{
    if (strncmp(c.browseID, "file://", 7) == 0)
        Debug_PrintTraceLow(ZLT_MODULE_DMS, "file browse : %s\n", c.browseID);
    const uint32_t before = doc->length;
    return finishObject(doc, before, writeContainer(doc, c, ZLT_getContainerChildCount(c.browseID), true));
}

// An item's resources read beforehand, with the rest of its page.
struct ItemResources {
    ZLT_ResInfo *const *records;
    int count;
};

// The media kind of a file by its extension (as Util_GetFileExtension gives it), as
// MimeType_DetermineMimeType names the MIME type of the extension's number: the tables are
// scanned once per extension, not twice per resource.
int32_t mediaKindOfFile(const char *path)
{
    static const auto *const kKinds = [] {
        auto *kinds = new std::unordered_map<std::string, int32_t>;
        // the first number of an extension, as Server_GetExtentionID finds it
        for (int32_t id = 0; id < DLNA_MIME_COUNT; ++id)
            kinds->emplace(Global_File_Extension[id], id);
        for (auto &[extension, kind] : *kinds)
            kind = MimeType_DetermineMimeType(GLOBAL_MIME_TYPE_STR[kind > DLNA_MIME_ANY ? 0 : kind]);
        return kinds;
    }();
    static const int32_t kUnknown = MimeType_DetermineMimeType(GLOBAL_MIME_TYPE_STR[0]);
    static const size_t kLongest = [] {
        size_t n = 0;
        for (const auto &[extension, kind] : *kKinds)
            n = std::max(n, extension.size());
        return n;
    }();
    // The extension as Util_GetFileExtension cuts and lowers it, into a buffer of its own: from
    // the last '.' or '/' on, none when that is the first character. One longer than every
    // extension known names none of them.
    const size_t length = path ? strlen(path) : 0;
    size_t at = length;
    while (at > 0 && path[at - 1] != '.' && path[at - 1] != '/')
        --at;
    if (at <= 1 || length - (at - 1) > kLongest)
        return kUnknown;
    char ext[64];
    size_t n = 0;
    for (size_t i = at - 1; i < length && n < sizeof(ext) - 1; ++i)
        ext[n++] = static_cast<char>(tolower(static_cast<unsigned char>(path[i])));
    const auto found = kKinds->find(std::string(ext, n));
    return found == kKinds->end() ? kUnknown : found->second;
}

bool writeResources(DidlDocument *doc, ZLT_ResInfo *const *records, int n)
{
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        const ZLT_ResInfo *r = records[i];
        if (!r)
            continue;
        const int32_t k = mediaKindOfFile(r->fullPath);
        const bool image = k >= 1 && k <= DLNA_MIME_IMAGE_END;
        if (image || strstr(r->protocolInfo, "JPEG_TN")) {
            if (image) {
                const std::string open = "<upnp:albumArtURI dlna:profileID=\"" + pictureProfile(r->protocolInfo) +
                                         "\" xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">";
                ok = appendEnclosed(doc, open.c_str(), r->resUrl, "</upnp:albumArtURI>");
            }
            break;
        }
        const bool video = k > DLNA_MIME_VIDEO_START && k < DLNA_MIME_VIDEO_END;
        char size[32], duration[32];
        PlainParts res(doc);
        res.raw<"<res">();
        if (r->size > 0) {
            res.raw<" size=\"">();
            res.plain(DIDL_ValueText("size", r->size, size));
            res.raw<"\"">();
        }
        if (k >= DLNA_MIME_AUDIO_START) {
            res.raw<" duration=\"">();
            res.plain(DIDL_ValueText("duration", r->duration, duration));
            res.raw<"\"">();
        }
        if (video && hasText(r->resolution))
            res.around<" resolution=\"", "\"">(r->resolution);
        if (hasText(r->protocolInfo))
            res.around<" protocolInfo=\"", "\"">(r->protocolInfo);
        res.around<">", "</res>">(textOf(r->resUrl));
        ok = res.appendTo(doc) ||
             (DIDL_AppendString(doc, "<res") && (r->size <= 0 || DIDL_AppendValue(doc, "size", r->size)) &&
              (k < DLNA_MIME_AUDIO_START || DIDL_AppendValue(doc, "duration", r->duration)) &&
              (!video || !hasText(r->resolution) || DIDL_AppendParam(doc, "resolution", r->resolution)) &&
              (!hasText(r->protocolInfo) || DIDL_AppendParam(doc, "protocolInfo", r->protocolInfo)) &&
              appendEnclosed(doc, ">", r->resUrl, "</res>"));
    }
    return ok;
}

// The stored date as clients read dc:date (ISO 8601: "YYYY-MM-DD", or with "Thh:mm:ss"): the
// database's "YYYY-MM-DD hh:mm:ss.fff" loses its fraction and takes the "T". Empty for a text
// that is no such date (the element is then left out).
std::string isoDate(const char *stored)
{
    const std::string_view text = textOf(stored);
    auto digits = [&](size_t at, size_t n) {
        if (text.size() < at + n)
            return false;
        for (size_t i = at; i < at + n; ++i)
            if (text[i] < '0' || text[i] > '9')
                return false;
        return true;
    };
    if (text.size() < 10 || !digits(0, 4) || text[4] != '-' || !digits(5, 2) || text[7] != '-' || !digits(8, 2))
        return {};
    if (text.size() == 10)
        return std::string(text);
    if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T') || !digits(11, 2) || text[13] != ':' ||
        !digits(14, 2) || text[16] != ':' || !digits(17, 2))
        return {};
    std::string out(text.substr(0, 19));
    out[10] = 'T';
    return out;
}

// A song's dc:date: the first day of its year, none without a year of four digits.
std::string songDate(const char *year)
{
    const std::string_view y = textOf(year);
    if (y.size() != 4 || !std::all_of(y.begin(), y.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    return std::string(y) + "-01-01";
}

// resources: read with the page, or null to look them up now.
bool writeItem(DidlDocument *doc, const char *objectId, const ZLT_ItemInfo &rec, const char *parentID,
               int32_t classType, const ItemResources *resources)
{
    // each part in one piece where nothing needs escaping (the usual case), else piece by piece
    const char *cls = CDS_GetWrittenClassName(classType);
    PlainParts head(doc);
    head.raw<"<item">();
    if (hasText(rec.objectId))
        head.around<" id=\"", "\"">(rec.objectId);
    if (hasText(rec.parentID))
        head.around<" parentID=\"", "\"">(parentID ? parentID : rec.parentID);
    head.raw<" restricted=\"1\">">();
    if (hasText(rec.title))
        head.around<"<dc:title>", "</dc:title>">(rec.title);
    head.aroundClass<"<upnp:class>", "</upnp:class>">(classType);
    bool ok = head.appendTo(doc) ||
              (DIDL_AppendString(doc, "<item") && (!hasText(rec.objectId) || DIDL_AppendParam(doc, "id", rec.objectId)) &&
               (!hasText(rec.parentID) || DIDL_AppendParam(doc, "parentID", parentID ? parentID : rec.parentID)) &&
               DIDL_AppendValue(doc, "restricted", 1) && DIDL_AppendString(doc, ">") &&
               (!hasText(rec.title) || DIDL_AppendTag(doc, "dc:title", rec.title)) &&
               DIDL_AppendTag(doc, "upnp:class", cls));
    if (!ok)
        return false;
    // The resources do not decide whether the item is written.
    const uint32_t beforeRes = doc->length;
    const bool resOk = resources ? writeResources(doc, resources->records, resources->count)
                                 : Contentdirectory_MakeResDidlFromFileDB(objectId, nullptr, doc) == 0;
    if (!resOk)
        DIDL_Truncate(doc, beforeRes);
    const bool song = rec.classType == CDS_CLASS_AUDIO_ITEM;
    char meta[20] = "year=";
    if (song && hasText(rec.year))
        cutCopy(meta + 5, sizeof(meta) - 5, rec.year);
    // a song's stored date is the host's placeholder: its year tells when it is from
    const std::string date = song ? songDate(rec.year) : isoDate(rec.creDate);
    PlainParts tail(doc);
    if (song) {
        if (hasText(rec.artist))
            tail.around<"<upnp:artist>", "</upnp:artist>">(rec.artist);
        if (hasText(rec.genre))
            tail.around<"<upnp:genre>", "</upnp:genre>">(rec.genre);
        if (hasText(rec.album))
            tail.around<"<upnp:album>", "</upnp:album>">(rec.album);
        if (hasText(rec.year))
            tail.around<"<zelta:MetaInfo>", "</zelta:MetaInfo>">(meta);
    }
    if (!date.empty())
        tail.around<"<dc:date>", "</dc:date>">(date.c_str());
    tail.raw<"</item>">();
    if (tail.appendTo(doc))
        return true;
    if (song) {
        ok = (!hasText(rec.artist) || DIDL_AppendTag(doc, "upnp:artist", rec.artist)) &&
             (!hasText(rec.genre) || DIDL_AppendTag(doc, "upnp:genre", rec.genre)) &&
             (!hasText(rec.album) || DIDL_AppendTag(doc, "upnp:album", rec.album)) &&
             (!hasText(rec.year) || DIDL_AppendTag(doc, "zelta:MetaInfo", meta));
    }
    return ok && (date.empty() || DIDL_AppendTag(doc, "dc:date", date.c_str())) && DIDL_AppendString(doc, "</item>");
}

int writeItemById(const char *objectId, const char *parentID, int32_t classType, DidlDocument *doc,
                  const ItemResources *resources = nullptr)
{
    if (!doc || !objectId)
        return CDS_ERR_WRITE;
    auto *rec = static_cast<ZLT_ItemInfo *>(calloc(1, sizeof(ZLT_ItemInfo)));
    if (!rec)
        return CDS_ERR_WRITE;
    ZLT_getItemInfos(rec, objectId, classType);
    const uint32_t before = doc->length;
    const int rc = finishObject(doc, before, writeItem(doc, objectId, *rec, parentID, classType, resources));
    free(rec);
    return rc;
}

// Empties an item record as zeroing would for its readers (every text empty, every number 0)
// without clearing its four kilobytes: the records of a page were most of an answer's memory
// traffic.
void emptyItemRecord(ZLT_ItemInfo *r)
{
    // a field added to the record must be cleared here too
    static_assert(sizeof(ZLT_ItemInfo) == 4192, "every field of ZLT_ItemInfo is cleared below");
    for (char *text : {r->objectId, r->parentID, r->fullPath, r->title, r->mimeType, r->playedDate, r->regDate,
                       r->creDate, r->modDate, r->details, r->artist, r->genre, r->album, r->year, r->albumArt})
        text[0] = '\0';
    r->mediaType = r->width = r->height = r->colorDepth = 0;
    r->bitrate = r->samplingRate = r->numOfAudioChannel = r->track = 0;
    r->classType = r->ageLimit = r->hit = r->rating = 0;
    r->size = 0;
    r->videoDuration = r->duration = 0;
}

void emptyRecord(ZLT_ItemInfo *r)
{
    emptyItemRecord(r);
}

void emptyRecord(ZLT_ContainerInfo *r)
{
    // as an item's: its texts are read as C strings, and a page of 1.8 KB records is not cleared
    // byte by byte
    static_assert(sizeof(ZLT_ContainerInfo) == 1816, "every field of ZLT_ContainerInfo is cleared below");
    for (char *text : {r->browseID, r->title, r->parentID, r->albumArt, r->regDate, r->creDate, r->modDate})
        text[0] = '\0';
    r->classType = r->restricted = r->searchable = 0;
    r->childCount = 0;
}

// n empty records, all in one allocation (null pointers when it fails), which freeRecords
// gives back: a page's records are not taken and given back one by one.
template <typename T> std::vector<T *> zeroedRecords(size_t n)
{
    std::vector<T *> records(n, nullptr);
    auto *block = n > 0 ? static_cast<T *>(malloc(n * sizeof(T))) : nullptr;
    if (!block)
        return records;
    for (size_t i = 0; i < n; ++i) {
        records[i] = block + i;
        emptyRecord(records[i]);
    }
    return records;
}

template <typename T> void freeRecords(std::vector<T *> &records)
{
    // the first record starts the allocation of all of them
    if (!records.empty())
        free(records.front());
    records.clear();
}

template <typename T> bool allAllocated(const std::vector<T *> &records)
{
    for (T *r : records)
        if (!r)
            return false;
    return true;
}

uint32_t containersOf(uint64_t packed)
{
    return static_cast<uint32_t>(packed >> 32);
}

uint32_t itemsOf(uint64_t packed)
{
    return static_cast<uint32_t>(packed & 0xffffffffu);
}

// Writes containers then items; the number written goes to *written.
// itemsOwnParent: each item's parentID is its own row's, not the listed container's.
void writePage(std::vector<ZLT_ContainerInfo *> &containers, std::vector<ZLT_ItemInfo *> &items, bool extend,
               const char *parentOverride, DidlDocument *doc, uint32_t *written, bool itemsOwnParent = false)
{
    *written = 0;
    for (ZLT_ContainerInfo *c : containers) {
        const int rc = extend ? writeContainerExtend(*c, doc)
                              : ContentDirectory_MakeContainerFromFileDB(c->browseID, c->classType, nullptr, doc);
        *written += rc == 0 ? 1 : 0;
    }
    // The items' resources in one look-up; should it fail, each item looks its own up.
    std::vector<const char *> ids;
    for (ZLT_ItemInfo *i : items)
        ids.push_back(i->objectId);
    std::vector<int> counts(items.size(), 0);
    int total = 0;
    ZLT_ResInfo **resources =
        items.empty() ? nullptr
                      : ZLT_getResInfosOfObjects(ids.data(), static_cast<int>(ids.size()), counts.data(), &total);
    // The items' own rows in one look-up too, read as each item's own look-up reads them.
    std::vector<ZLT_ItemInfo *> rows = zeroedRecords<ZLT_ItemInfo>(items.size());
    std::vector<int> classes;
    for (ZLT_ItemInfo *i : items)
        classes.push_back(i->classType);
    const bool rowsRead = !items.empty() && allAllocated(rows);
    if (rowsRead)
        ZLT_getItemInfosOfObjects(rows.data(), ids.data(), classes.data(), static_cast<int>(items.size()));
    int first = 0;
    for (size_t n = 0; n < items.size(); ++n) {
        const ZLT_ItemInfo *i = items[n];
        const ItemResources own = {resources ? resources + first : nullptr, counts[n]};
        first += counts[n];
        const char *parent = itemsOwnParent               ? nullptr
                             : extend || parentOverride ? (parentOverride ? parentOverride : i->parentID)
                                                        : nullptr;
        int rc;
        if (rowsRead) {
            const uint32_t before = doc->length;
            rc = finishObject(doc, before, writeItem(doc, i->objectId, *rows[n], parent, i->classType,
                                                     resources ? &own : nullptr));
        } else {
            rc = writeItemById(i->objectId, parent, i->classType, doc, resources ? &own : nullptr);
        }
        *written += rc == 0 ? 1 : 0;
    }
    freeRecords(rows);
    if (resources)
        ZLT_freeResInfos(total, resources);
}

std::string numberText(uint32_t n)
{
    return std::to_string(n);
}

// Result, NumberReturned, TotalMatches and (withUpdateId) UpdateID under the action's name.
int setListResponse(const char *actionName, DidlDocument *doc, uint32_t returned, uint32_t total, bool withUpdateId,
                    ActionRequestRecord *action, Server *server)
{
    const char *result = DIDL_Text(doc);
    const std::string n = result ? numberText(returned) : "0";
    const std::string t = result ? numberText(total) : "0";
    const char *type = cdsServiceType(server);
    // The answer's text at once: a page of DIDL-Lite goes straight into it (written escaped, or
    // escaped now), without a tree of the response and copies of the page into it and out of it;
    // numbers need no escaping.
    const std::string updateId = std::to_string(DMS_GetSystemUpdateID(server));
    const UpnpAnswerArgument page = {"Result", result ? std::string_view(result, doc->length) : std::string_view(),
                                     result && doc->escaped};
    action->ActionResultText =
        withUpdateId ? UpnpActionAnswerText(actionName, type,
                                            {page,
                                             {"NumberReturned", n, true},
                                             {"TotalMatches", t, true},
                                             {"UpdateID", updateId, true}})
                     : UpnpActionAnswerText(actionName, type,
                                            {page, {"NumberReturned", n, true}, {"TotalMatches", t, true}});
    return 0;
}

// The database look-ups of one answer read one snapshot.
struct ReadScope {
    ReadScope() { ZLT_beginRead(); }
    ~ReadScope() { ZLT_endRead(); }
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;
};

// A finalised document holding what write put in, or null when write failed; escaped: in the
// form an action's answer carries.
template <typename Write> DidlDocument *writtenDocument(Write write, bool escaped = false)
{
    const ReadScope read;
    DidlDocument *doc = escaped ? DIDL_InitEscaped() : DIDL_Init();
    if (!doc)
        return nullptr;
    if (write(doc) != 0) {
        DIDL_Destroy(doc);
        return nullptr;
    }
    DIDL_Finalize(doc);
    return doc;
}

void setError(ActionRequestRecord *action, int code, const char *text)
{
    action->ErrCode = code;
    snprintf(action->ErrStr, sizeof(action->ErrStr), "%s", text);
}

// Whether an id names an object, whether or not it has children: a row of a media table or of
// container_tb (the root and the top containers among them), a category container, a category
// sub-container that its table holds, the favourites, a media table listed whole, or a pair of
// known ids joined by "+".
bool objectKnown(const std::string &id, int depth = 0)
{
    static const char *const kTables[] = {"container_tb", "audio_tb", "itunes_tb", "video_tb", "image_tb", "file_tb"};
    for (const char *table : kTables)
        if (ZLT_hasID(table, id.c_str()) == 0 || id == table)
            return true;
    if (id == "favourites" || ZLT_getKXDependTableIndex(id.c_str()) != 0)
        return true;
    if (const int category = ZLT_getKXDependTableIndexBySubContainer(id.c_str());
        category != 0 && id.find('+') == std::string::npos) {
        const char *table = ZLT_getKXDependTableName(category);
        return table && ZLT_hasID(table, id.c_str()) == 0;
    }
    const size_t plus = id.find('+');
    return depth == 0 && plus != std::string::npos && objectKnown(id.substr(0, plus), 1) &&
           objectKnown(id.substr(plus + 1), 1);
}

} // namespace

int32_t ContentDirectory_PageCount(int32_t requestedCount)
{
    return requestedCount >= 1 && requestedCount <= CDS_PAGE_LIMIT ? requestedCount : CDS_PAGE_LIMIT;
}

int ContentDirectory_MakeFilterList(const char *filter, int kind, int32_t *out, int max)
{
    static const char *const kContainerDefaults[] = {"@id",        "@parentID", "@childCount", "@restricted",
                                                     "searchable", "dc:title",  "upnp:class"};
    static const char *const kItemDefaults[] = {"@id",        "@parentID",  "@restricted", "dc:title",
                                                "upnp:class", "upnp:genre", "upnp:album"};
    static const char *const kAlwaysPresent[] = {"@id", "dc:title", "upnp:class", "@parentID", "@restricted"};
    int n = 0;
    auto add = [&](int32_t code) {
        if (n < max)
            out[n++] = code;
    };
    if (kind == 1)
        for (const char *name : kContainerDefaults)
            add(CDS_GetItemInfoType(name));
    else
        for (const char *name : kItemDefaults)
            add(CDS_GetItemInfoType(name));
    if (!hasText(filter) || strchr(filter, '*'))
        return n;
    const std::string text = filter;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool always = false;
        for (const char *a : kAlwaysPresent)
            always = always || name == a;
        if (const int32_t code = CDS_GetItemInfoType(name.c_str()); code != 0 && !always)
            add(code);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return n;
}

int ContentDirectory_GetNumInputFilter(const char *filter)
{
    int n = 1;
    for (const char *p = textOf(filter); *p; ++p)
        n += *p == ',' ? 1 : 0;
    return n;
}

namespace {

// rootTitle: the root's title (the server's friendly name), null for the default.
int writeContainerById(const char *objectId, DidlDocument *doc, const char *rootTitle)
{
    if (!doc || !objectId)
        return CDS_ERR_WRITE;
    auto *rec = static_cast<ZLT_ContainerInfo *>(calloc(1, sizeof(ZLT_ContainerInfo)));
    if (!rec)
        return CDS_ERR_WRITE;
    ZLT_getContainerInfos(rec, objectId);
    if (strcmp(objectId, "0") == 0 && !hasText(rec->title))
        cutCopy(rec->title, sizeof rec->title, hasText(rootTitle) ? rootTitle : "ROOT");
    const uint32_t before = doc->length;
    const int rc = finishObject(doc, before, writeContainer(doc, *rec, rec->childCount, false));
    free(rec);
    return rc;
}

} // namespace

int ContentDirectory_MakeContainerFromFileDB(const char *objectId, int32_t, void *, DidlDocument *doc)
{
    return writeContainerById(objectId, doc, nullptr);
}

int ContentDirectory_MakeItemFromFileDB(const char *objectId, int32_t classType, void *, DidlDocument *doc)
{
    return writeItemById(objectId, nullptr, classType, doc);
}

int ContentDirectory_MakeItemFromFileDBWithParentID(const char *objectId, const char *parentID, int32_t classType,
                                                    void *, DidlDocument *doc)
{
    return writeItemById(objectId, parentID, classType, doc);
}

int Contentdirectory_MakeResDidlFromFileDB(const char *objectId, void *, DidlDocument *doc)
{
    const int n = ZLT_getResCount(objectId);
    if (n <= 0)
        return 0;
    ZLT_ResInfo **records = ZLT_getResInfos(objectId, n);
    if (!records)
        return 0;
    const bool ok = writeResources(doc, records, n);
    ZLT_freeResInfos(n, records);
    return ok ? 0 : CDS_ERR_WRITE;
}

// ---- Browse ----

namespace {

int writeMetadata(BrowseRequest *request, DidlDocument *doc, const Server *server)
{
    const char *id = request->objectId;
    struct Probe {
        const char *table;
        int32_t classType;
    };
    static const Probe kProbes[] = {{"video_tb", CDS_CLASS_VIDEO_ITEM},
                                    {"audio_tb", CDS_CLASS_AUDIO_ITEM},
                                    {"itunes_tb", CDS_CLASS_AUDIO_ITEM},
                                    {"image_tb", CDS_CLASS_IMAGE_ITEM},
                                    {"file_tb", 1}};
    int rc = -1;
    for (const Probe &p : kProbes) {
        if (ZLT_hasID(p.table, id) == 0) {
            rc = ContentDirectory_MakeItemFromFileDB(id, p.classType, nullptr, doc);
            break;
        }
    }
    const char *rootTitle = server ? server->rootTitle : nullptr;
    if (rc == -1 && ZLT_hasID("container_tb", id) == 0) {
        const int32_t classType = ZLT_getContainerType(id);
        rc = classType >= CDS_CLASS_CONTAINER ? writeContainerById(id, doc, rootTitle)
                                              : ContentDirectory_MakeItemFromFileDB(id, classType, nullptr, doc);
    }
    // a category's sub-container (an album, an artist, ...), as its category lists it
    if (const int category = rc == -1 ? ZLT_getKXDependTableIndexBySubContainer(id) : 0;
        category && ZLT_hasID(ZLT_getKXDependTableName(category), id) == 0)
        rc = writeContainerById(id, doc, rootTitle);
    if (rc == -1) {
        request->numberReturned = 0;
        request->totalMatches = 0;
        return 0;
    }
    request->numberReturned = 1;
    request->totalMatches = 1;
    return rc;
}

DidlDocument *browseMetadata(BrowseRequest *request, const Server *server, bool escaped)
{
    return writtenDocument([&](DidlDocument *doc) { return writeMetadata(request, doc, server); }, escaped);
}

} // namespace

int ContentDirectory_MakeMetadataDidlFromFileDB(BrowseRequest *request, DidlDocument *doc)
{
    return writeMetadata(request, doc, nullptr);
}

DidlDocument *ContentDirectory_BrowseMetadata(BrowseRequest *request)
{
    return browseMetadata(request, nullptr, false);
}

namespace {

int writeDirectChildren(BrowseRequest *request, DidlDocument *doc, Server *server, bool itemsOwnParent)
{
    const char *id = request ? request->objectId : nullptr;
    if (!hasText(id) || !doc)
        return CDS_ERR_WRITE;
    const int offset = request->startingIndex < 0 ? 0 : request->startingIndex;
    const int count = ContentDirectory_PageCount(request->requestedCount);
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "[CDS] MakeChildDidlFromFileDB :OBJID:%s, offset : %d, request Count : %d\n",
                        id, offset, count);
    const SearchCaps *caps = server ? server->searchCaps : nullptr;
    const uint32_t total = ZLT_getMaxChildCount(id, "", caps);
    // The page is made of containers first, then items, as the two lists are written: its make-up
    // is counted in that order, not in the order of the sort key, which would mix them.
    const uint64_t page = ZLT_getChildItemCount(id, "", offset, count, "", caps);
    const uint32_t allContainers = ZLT_getChildContainerCount(id, 0, count, "", caps);
    std::vector<ZLT_ContainerInfo *> containers = zeroedRecords<ZLT_ContainerInfo>(containersOf(page));
    std::vector<ZLT_ItemInfo *> items = zeroedRecords<ZLT_ItemInfo>(itemsOf(page));
    if (!allAllocated(containers) || !allAllocated(items)) {
        freeRecords(containers);
        freeRecords(items);
        return CDS_ERR_WRITE;
    }
    if (!containers.empty())
        ZLT_getChildContainerList(id, request->sortCriteria, offset, static_cast<int>(containers.size()), "", caps,
                                  containers.data());
    // A page that starts among the containers continues with the first items.
    const int itemOffset = static_cast<uint32_t>(offset) > allContainers ? offset - static_cast<int>(allContainers) : 0;
    if (!items.empty())
        ZLT_getChildFileList(id, request->sortCriteria, itemOffset, static_cast<int>(items.size()), "", caps,
                             items.data());
    uint32_t written = 0;
    writePage(containers, items, true, nullptr, doc, &written, itemsOwnParent);
    freeRecords(containers);
    freeRecords(items);
    request->numberReturned = written;
    request->totalMatches = total;
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "[CDS] MakeChildDidlFromFileDB : NumberReturned:%d, TotalMatches:%d\n",
                        static_cast<int>(written), static_cast<int>(total));
    return 0;
}

} // namespace

int ContentDirectory_MakeChildDidlFromFileDB(BrowseRequest *request, DidlDocument *doc, Server *server)
{
    return writeDirectChildren(request, doc, server, false);
}

int ContentDirectory_MakeAudioCategoryDataFromFileDB(BrowseRequest *request, DidlDocument *doc, Server *server)
{
    return writeDirectChildren(request, doc, server, true);
}

namespace {

DidlDocument *directChildren(BrowseRequest *request, Server *server, bool escaped)
{
    return writtenDocument(
        [&](DidlDocument *doc) { return ContentDirectory_MakeChildDidlFromFileDB(request, doc, server); }, escaped);
}

} // namespace

DidlDocument *ContentDirectory_DirectChildren(BrowseRequest *request, void *, Server *server)
{
    return directChildren(request, server, false);
}

int ContentDirectory_BrowseResponse(BrowseRequest *request, void *reserved, ActionRequestRecord *action, Server *server)
{
    const uint32_t flag = request->browseFlag > 2 ? 0 : request->browseFlag;
    DidlDocument *doc = nullptr;
    if (flag == 1) {
        doc = browseMetadata(request, server, true);
        if (!doc)
            return CDS_ERR_WRITE;
        if (request->totalMatches == 0) {
            DIDL_Destroy(doc);
            setError(action, 701, "No such object");
            Debug_PrintTraceMid(ZLT_MODULE_DLNA_SERVER, "item not found return 701");
            return 0;
        }
    } else if (flag == 2) {
        doc = directChildren(request, server, true);
        // Children of an id that names nothing: the same answer as its metadata.
        if (doc && request->totalMatches == 0 && !objectKnown(textOf(request->objectId))) {
            DIDL_Destroy(doc);
            setError(action, 701, "No such object");
            Debug_PrintTraceMid(ZLT_MODULE_DLNA_SERVER, "container not found return 701");
            return 0;
        }
    }
    if (!doc) {
        action->ErrCode = 701;
        return CDS_ERR_WRITE;
    }
    const int rc = setListResponse(GLOBAL_CDS_ACTION_NAME[4], doc, request->numberReturned, request->totalMatches,
                                   true, action, server);
    DIDL_Destroy(doc);
    return rc;
}

// ---- Search ----

int ContentDirectory_MakeSearchDidlFromFileDB(SearchRequest *request, const char *containerId, DidlDocument *doc,
                                              Server *server)
{
    if (!hasText(containerId))
        return CDS_ERR_WRITE;
    const SearchCaps *caps = server ? server->searchCaps : nullptr;
    const char *criteria = textOf(request->searchCriteria);
    const uint32_t total = ZLT_getMaxChildCount(containerId, criteria, caps);
    const int count = ContentDirectory_PageCount(request->requestedCount);
    const int offset = request->startingIndex;
    const uint64_t page = ZLT_getChildItemCount(containerId, "", offset, count, criteria, caps);
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_SERVER, "parentid: %s\n", containerId);
    // Items follow all matching containers, as in Browse, so pages never overlap.
    const uint32_t allContainers =
        containersOf(ZLT_getChildItemCount(containerId, "", 0, total > 0 ? static_cast<int>(total) : 1, criteria, caps));
    const int itemOffset = offset > 0 && static_cast<uint32_t>(offset) > allContainers
                               ? offset - static_cast<int>(allContainers)
                               : 0;
    std::vector<ZLT_ContainerInfo *> containers = zeroedRecords<ZLT_ContainerInfo>(containersOf(page));
    std::vector<ZLT_ItemInfo *> items = zeroedRecords<ZLT_ItemInfo>(itemsOf(page));
    if (!allAllocated(containers) || !allAllocated(items)) {
        freeRecords(containers);
        freeRecords(items);
        return CDS_ERR_WRITE;
    }
    if (!items.empty())
        ZLT_getChildFileList(containerId, request->sortCriteria, itemOffset, static_cast<int>(items.size()), criteria,
                             caps, items.data());
    if (!containers.empty())
        ZLT_getChildContainerList(containerId, request->sortCriteria, offset, static_cast<int>(containers.size()),
                                  criteria, caps, containers.data());
    uint32_t written = 0;
    writePage(containers, items, false, nullptr, doc, &written);
    freeRecords(containers);
    freeRecords(items);
    request->numberReturned = written;
    request->totalMatches = total;
    return 0;
}

namespace {

DidlDocument *searchResult(SearchRequest *request, Server *server, bool escaped)
{
    return writtenDocument(
        [&](DidlDocument *doc) {
            return ContentDirectory_MakeSearchDidlFromFileDB(request, request->containerId, doc, server);
        },
        escaped);
}

} // namespace

DidlDocument *ContentDirectory_SearchResultdata(SearchRequest *request, void *, Server *server)
{
    return searchResult(request, server, false);
}

int ContentDirectory_SearchResponse(SearchRequest *request, void *, ActionRequestRecord *action, Server *server)
{
    DidlDocument *doc = searchResult(request, server, true);
    if (!doc)
        return CDS_ERR_WRITE;
    const int rc = setListResponse(action->ActionName, doc, request->numberReturned, request->totalMatches, true,
                                   action, server);
    DIDL_Destroy(doc);
    return rc;
}

void XBox360_BrowseData(ActionRequestRecord *action, Server *server)
{
    const char *container = UpnpActionArgument(action, "ContainerID");
    const char *criteria = nullptr;
    const char *defaultFilter = "";
    if (container && strcmp(container, "15") == 0) {
        criteria = "upnp:class derivedfrom \"object.item.videoItem\"";
        defaultFilter = "dc:title,res,res@protection,@bitrate,upnp:genre,upnp:actor,res@microsoft:codec";
    } else if (container && strcmp(container, "16") == 0) {
        criteria = "upnp:class derivedfrom \"object.item.imageItem\"";
    } else if (container) {
        for (const char *id : {"4", "5", "6", "7", "100", "107", "D", "F"})
            if (strcmp(container, id) == 0)
                criteria = "upnp:class derivedfrom \"object.item.audioItem\"";
    }
    if (!criteria)
        return;
    const char *filter = UpnpActionArgument(action, "Filter");
    const char *start = UpnpActionArgument(action, "StartingIndex");
    const char *count = UpnpActionArgument(action, "RequestedCount");
    const char *sort = UpnpActionArgument(action, "SortCriteria");
    SearchRequest request = {};
    request.containerId = const_cast<char *>("0");
    request.searchCriteria = const_cast<char *>(criteria);
    request.filter = const_cast<char *>(filter ? filter : defaultFilter);
    request.sortCriteria = const_cast<char *>(sort ? sort : "");
    request.startingIndex = start ? static_cast<int32_t>(strtol(start, nullptr, 10)) : 0;
    request.requestedCount = count ? static_cast<int32_t>(strtol(count, nullptr, 10)) : 0;
    ContentDirectory_SearchResponse(&request, nullptr, action, server);
}

// ---- X_BrowseMixedCategory ----

int ContentDirectory_MakeMixedCategoryDidlFromFileDB(MixedCategoryRequest *request, DidlDocument *doc, Server *server)
{
    const char *type1 = request->categoryType1;
    const char *type2 = request->categoryType2;
    if (!hasText(type1) || !hasText(type2))
        return CDS_ERR_WRITE;
    const int offset = request->startingIndex < 0 ? 0 : request->startingIndex;
    const int count = ContentDirectory_PageCount(request->requestedCount);
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "[CDS] MakeCategoryDidlFromFileDB :OBJID:%s, offset : %d, request Count : %d\n",
                        type1, offset, count);
    char parent[65];
    snprintf(parent, sizeof(parent), "%s%s%s", type1, "+", type2);
    auto plain = [](const char *t) {
        return !strcmp(t, "artist") || !strcmp(t, "album") || !strcmp(t, "genre") || !strcmp(t, "year");
    };
    const SearchCaps *caps = server ? server->searchCaps : nullptr;
    uint32_t total = 0;
    uint64_t page = 0;
    const bool bothPlain = plain(type1) && plain(type2);
    if (bothPlain) {
        total = ZLT_getMaxChildCount("songs", "", caps);
        page = ZLT_getChildItemCount("songs", request->sortCriteria, offset, count, "", caps);
    } else {
        total = ZLT_getMaxChildCount_Extend(type1, type2, "");
        page = ZLT_getChildItemCount_Extend(type1, type2, request->sortCriteria, offset, count, "");
        Debug_PrintTraceMid(ZLT_MODULE_DMS,
                            "[CDS] MakeCategoryDidlFromFileDB :maxItemCnt :%d, itemCnt : %d, request Count : %d\n",
                            static_cast<int>(total), static_cast<int>(itemsOf(page)), count);
    }
    const uint32_t nc = containersOf(page);
    std::vector<ZLT_ItemInfo *> items = zeroedRecords<ZLT_ItemInfo>(itemsOf(page));
    if (!allAllocated(items)) {
        freeRecords(items);
        return CDS_ERR_WRITE;
    }
    if (items.empty()) {
        request->numberReturned = nc;
        request->totalMatches = total;
        return 0;
    }
    if (bothPlain)
        ZLT_getChildFileList(parent, request->sortCriteria, offset, static_cast<int>(items.size()), "", caps,
                             items.data());
    else
        ZLT_getChildFileList_Extend(type1, type2, request->sortCriteria, offset, static_cast<int>(items.size()), "",
                                    items.data());
    std::vector<ZLT_ContainerInfo *> none;
    uint32_t written = 0;
    writePage(none, items, false, parent, doc, &written);
    freeRecords(items);
    request->numberReturned = written + nc;
    request->totalMatches = total;
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "[CDS] MakeChildDidlFromFileDB : NumberReturned:%d, TotalMatches:%d\n",
                        static_cast<int>(request->numberReturned), static_cast<int>(total));
    return 0;
}

namespace {

DidlDocument *mixedCategory(MixedCategoryRequest *request, Server *server, bool escaped)
{
    return writtenDocument(
        [&](DidlDocument *doc) { return ContentDirectory_MakeMixedCategoryDidlFromFileDB(request, doc, server); },
        escaped);
}

} // namespace

DidlDocument *ContentDirectory_MixedCategory(MixedCategoryRequest *request, void *, Server *server)
{
    return mixedCategory(request, server, false);
}

int ContentDirectory_XBrowseMixedCategoryResponse(MixedCategoryRequest *request, void *,
                                                  ActionRequestRecord *action, Server *server)
{
    DidlDocument *doc = mixedCategory(request, server, true);
    if (!doc) {
        action->ErrCode = 701;
        return CDS_ERR_WRITE;
    }
    const int rc = setListResponse(GLOBAL_CDS_ACTION_NAME[16], doc, request->numberReturned, request->totalMatches,
                                   false, action, server);
    DIDL_Destroy(doc);
    return rc;
}

// ---- X_GetAudioCategoryData ----

char *ContentDirectory_CategoryData(void)
{
    const ReadScope read;
    Util_StringData *data = Util_StringData_Init();
    if (!data)
        return nullptr;
    bool ok = true;
    for (int type : {ZLT_TB_GENRE, ZLT_TB_ARTIST, ZLT_TB_YEAR}) {
        int n = ZLT_getKXDependItemCount(ZLT_DB_MAIN, type);
        if (n < 0)
            n = 0;
        ok = ok && Util_StringData_BeginTag(data, "Category", ZLT_getKXDependFieldName(type));
        if (n > 0) {
            std::vector<ZLT_ContainerInfo *> records = zeroedRecords<ZLT_ContainerInfo>(static_cast<size_t>(n));
            if (allAllocated(records)) {
                ZLT_getChildContainerList(ZLT_getKXDependContainerName(type), "", 0, n, "", nullptr, records.data());
                for (ZLT_ContainerInfo *r : records)
                    if (ContentDirectory_MakeStringDataFromFileDB(data, r) != 0)
                        Debug_PrintTraceMid(ZLT_MODULE_DMS, "category %s left out", r->browseID);
            }
            freeRecords(records);
        }
        ok = ok && Util_StringData_EndTag(data, "Category");
    }
    ok = ok && Util_StringData_Finalize(data, "CategoryList");
    char *text = ok ? data->text : nullptr;
    if (ok)
        data->text = nullptr;
    Util_StringData_Free(data);
    return text;
}

int ContentDirectory_X_GetAudio_CategoryData(void *, ActionRequestRecord *action, Server *server)
{
    char *text = ContentDirectory_CategoryData();
    if (!text) {
        action->ErrCode = 701;
        return CDS_ERR_WRITE;
    }
    IXML_Document *response = nullptr;
    const int rc = UpnpAddToActionResponse(&response, GLOBAL_CDS_ACTION_NAME[15], cdsServiceType(server),
                                           "CategoryTypeList", text);
    free(text);
    if (rc != 0) {
        if (response)
            ixmlDocument_free(response);
        return rc;
    }
    action->ActionResult = response;
    return 0;
}

int ContentDirectory_SetActionResponse(int32_t index, const char *value, ActionRequestRecord *action, Server *server)
{
    if (!server)
        return ZLT_ERR_NULL_PARAM;
    if (index < 0 || index >= CDS_ACTION_COUNT)
        index = 0;
    IXML_Document *response = nullptr;
    const int rc = UpnpAddToActionResponse(&response, GLOBAL_CDS_ACTION_NAME[index], cdsServiceType(server),
                                           GLOBAL_CDS_ACTION_ARG[index], value);
    if (rc != 0) {
        if (response)
            ixmlDocument_free(response);
        return rc;
    }
    action->ActionResult = response;
    return 0;
}

// ---- remainders with no caller in this system ----

const char *const CDS_EMPTY_BROWSE_RESULT = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\""
                                            " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                                            " xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"></DIDL-Lite>";

int32_t *ContentDirectory_NewFilterList(const char *filter, int kind, int *count)
{
    // the defaults and at most one entry per comma-separated name
    const int max = 8 + ContentDirectory_GetNumInputFilter(filter);
    auto *list = static_cast<int32_t *>(calloc(static_cast<size_t>(max), sizeof(int32_t)));
    const int n = list ? ContentDirectory_MakeFilterList(filter, kind, list, max) : 0;
    if (count)
        *count = n;
    return list;
}

void ContentDirectory_DestroyFilterList(int32_t *list)
{
    free(list);
}

int ContentDirectory_MakeStringDataFromFileDB(Util_StringData *data, const ZLT_ContainerInfo *container)
{
    if (!data || !container)
        return 1;
    return Util_StringData_InsertItem(data, "CategoryData", container->title, container->browseID) ? 0 : 1;
}

int ContentDirectory_BrowseNoItemResponse(ActionRequestRecord *action, Server *server)
{
    if (!action || !server)
        return ZLT_ERR_NULL_PARAM;
    const char *name = GLOBAL_CDS_ACTION_NAME[4];
    const char *type = cdsServiceType(server);
    IXML_Document *response = nullptr;
    int rc = UpnpAddToActionResponse(&response, name, type, "Result", CDS_EMPTY_BROWSE_RESULT);
    if (rc == 0)
        rc = UpnpAddToActionResponse(&response, name, type, "NumberReturned", "");
    if (rc == 0)
        rc = UpnpAddToActionResponse(&response, name, type, "TotalMatches", "");
    if (rc == 0)
        rc = UpnpAddToActionResponse(&response, name, type, "UpdateID", "0");
    if (rc != 0) {
        if (response)
            ixmlDocument_free(response);
        return rc;
    }
    action->ActionResult = response;
    return 0;
}

int ContentDirectory_AddClassItem(int32_t classType)
{
    // the closing entries of the class table describe no class of their own
    static const bool kListed[32] = {false, false, false, true,  true, true, true, false, true, true, true,
                                     true,  false, true,  true,  false, true, true, false, true, true, true,
                                     true,  true,  true,  true,  true,  true, true, true,  true, true};
    return classType >= 3 && classType <= 31 && kListed[classType] ? 0 : 74;
}

int ContentDirectory_CreateObjectResponse(void *, ActionRequestRecord *, Server *)
{
    return 3;
}

int ContentDirectory_MakeCategoryFromFileDB_Extend(const ZLT_ContainerInfo *container, void *, DidlDocument *doc)
{
    if (!container || !doc)
        return CDS_ERR_WRITE;
    if (strncmp(container->browseID, "file://", 7) == 0)
        Debug_PrintTraceLow(ZLT_MODULE_DMS, "file browse : %s\n", container->browseID);
    const uint32_t before = doc->length;
    return finishObject(doc, before,
                        writeContainer(doc, *container, ZLT_getContainerChildCount(container->browseID), false));
}

int ContentDirectory_MakeItemFromFileDBMixedCategory(const char *objectId, int32_t classType, void *filter,
                                                     DidlDocument *doc)
{
    return ContentDirectory_MakeItemFromFileDB(objectId, classType, filter, doc);
}

int CDS_DidlAddClassContainerFromFileDB(int32_t classType, DidlDocument *)
{
    const bool closing = classType == 7 || classType == 12 || classType == 15 || classType == 18;
    return classType >= 3 && classType <= 34 && !closing ? 0 : 74;
}

int CDS_DidlAddClassItemFromFileDB(int32_t classType, DidlDocument *)
{
    const bool excluded = classType == 7 || classType == 12 || classType == 15 || classType == 18 || classType == 19;
    return classType >= 3 && classType <= 31 && !excluded ? 0 : 74;
}
