// The store's tagged file form: 4-byte tags, little-endian integers, records nested by blocks.

#include "dms/debug/ZLT_Error.h"
#include "dms/memdb/DLNA_DataBase.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The fourth byte is a NUL, so the tag has to be compared and written as four bytes; a C string
// comparison would stop after the space.
const char kFileTag[4] = {'D', 'B', ' ', '\0'};
const char kEndTag[4] = {'/', 'D', 'B', ' '};
// Already negative, so DataBase_Load returns it as it stands, while the ZLT_ERR_ codes are negated
// at each return.
const int kNotADatabaseFile = -69;

// A string longer than this is taken for a damaged file.
const uint32_t kMaxTextLength = 16u * 1024 * 1024;

bool writeBytes(FILE *file, const void *data, size_t size)
{
    return fwrite(data, 1, size, file) == size;
}

bool writeTag(FILE *file, const char *tag)
{
    return writeBytes(file, tag, 4);
}

// Bytes are picked by shifting, so the file is the same whatever the host's byte order: 0x01020304
// is written as 04 03 02 01.
bool writeUInt32(FILE *file, uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return writeBytes(file, bytes, 4);
}

// The low half goes first, the order in which readRecord takes the two halves back.
bool writeUInt64(FILE *file, uint64_t value)
{
    return writeUInt32(file, static_cast<uint32_t>(value)) && writeUInt32(file, static_cast<uint32_t>(value >> 32));
}

// Writes attribute, type, then a value whose layout depends on the type. readRecord must mirror
// each case exactly, since nothing in the file gives a record's size: a changed width here would
// make the loader take value bytes for the next tag.
bool writeKey(FILE *file, const DataBaseKey *key)
{
    if (!writeUInt32(file, key->attribute) || !writeUInt32(file, key->keyType))
        return false;
    switch (key->keyType) {
    case DB_KEY_STRING: {
        // A null text is stored like an empty one, as length 0 with no bytes after it. The length
        // leaves out the terminator, which readRecord puts back.
        const char *text = key->value.text ? key->value.text : "";
        const uint32_t length = static_cast<uint32_t>(strlen(text));
        return writeUInt32(file, length) && writeBytes(file, text, length);
    }
    case DB_KEY_INT32:
        return writeUInt32(file, static_cast<uint32_t>(key->value.int32));
    case DB_KEY_UINT32:
        return writeUInt32(file, key->value.uint32);
    case DB_KEY_INT64:
        return writeUInt64(file, static_cast<uint64_t>(key->value.int64));
    default:
        return true;
    }
}

bool writeSubBlock(FILE *file, const DataBaseItem *item);

bool writeSubRecord(FILE *file, const DataBaseItem *item)
{
    // The record is closed before its children are written, so their block follows "/DBN" instead
    // of lying inside it. The loader therefore attaches a block to the record read last.
    if (!writeTag(file, "DBN ") || !writeKey(file, item->key) || !writeTag(file, "/DBN"))
        return false;
    fflush(file);
    return writeSubBlock(file, item);
}

bool writeSubBlock(FILE *file, const DataBaseItem *item)
{
    // An item without children leaves no block at all.
    if (!item->subItems)
        return true;
    if (!writeTag(file, "DBC "))
        return false;
    for (const DataBaseItemNode *n = item->subItems; n; n = n->next) {
        if (!writeSubRecord(file, n->item))
            return false;
    }
    if (!writeTag(file, "/DBC"))
        return false;
    fflush(file);
    return true;
}

bool readBytes(FILE *file, void *data, size_t size)
{
    return fread(data, 1, size, file) == size;
}

// Each byte is widened before its shift, as a byte of 128 or more shifted by 24 would not fit a
// signed int.
bool readUInt32(FILE *file, uint32_t *value)
{
    unsigned char b[4];
    if (!readBytes(file, b, 4))
        return false;
    *value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
             static_cast<uint32_t>(b[3]) << 24;
    return true;
}

// Reads one record and adds it under parent; false at a short read. *added is the new item or null.
bool readRecord(FILE *file, DataBaseItem *parent, DataBase *database, DataBaseItem **added)
{
    uint32_t attribute = 0, keyType = 0;
    *added = nullptr;
    if (!readUInt32(file, &attribute) || !readUInt32(file, &keyType))
        return false;
    switch (keyType) {
    case DB_KEY_STRING: {
        uint32_t length = 0;
        // The limit is checked before the allocation, so a damaged length cannot ask for
        // gigabytes, and length + 1 cannot wrap to 0.
        if (!readUInt32(file, &length) || length > kMaxTextLength)
            return false;
        char *text = static_cast<char *>(malloc(length + 1));
        if (!text)
            return false;
        const bool complete = readBytes(file, text, length);
        text[length] = '\0';
        if (complete)
            *added = DataBase_AddNewStrKeyItem(attribute, text, parent, database);
        free(text);
        return complete;
    }
    case DB_KEY_INT32:
    case DB_KEY_UINT32: {
        uint32_t value = 0;
        if (!readUInt32(file, &value))
            return false;
        *added = keyType == DB_KEY_INT32
                     ? DataBase_AddNewInt32KeyItem(attribute, static_cast<int32_t>(value), parent, database)
                     : DataBase_AddNewUInt32KeyItem(attribute, value, parent, database);
        return true;
    }
    case DB_KEY_INT64: {
        uint32_t low = 0, high = 0;
        if (!readUInt32(file, &low) || !readUInt32(file, &high))
            return false;
        // The high half is widened before the shift: high 1 and low 2 give 4294967298.
        const uint64_t value = static_cast<uint64_t>(high) << 32 | low;
        *added = DataBase_AddNewInt64KeyItem(attribute, static_cast<int64_t>(value), parent, database);
        return true;
    }
    default:
        return true; // no value, nothing added
    }
}

} // namespace

// Saves the items filed under one attribute, each with its whole subtree; the second parameter is
// ignored. The file tag goes out before the attribute is looked up, so -ZLT_ERR_NOT_EXIST leaves
// those four bytes written. The file stays open for the caller.
int DataBase_Save(uint32_t attribute, uint32_t, DataBase *database, FILE *file)
{
    if (!database || !file)
        return -ZLT_ERR_NULL_PARAM;
    if (!writeTag(file, kFileTag))
        return -ZLT_ERR_FILE_WRITE;
    fflush(file);
    const DataBaseValueDic *dic = DataBase_GetAttribute(attribute, database);
    if (!dic)
        return -ZLT_ERR_NOT_EXIST;
    // head and tail are markers without an item to save, so the walk starts after one and stops at
    // the other.
    for (const DBDicEntry *e = dic->dictionary->head.next; e != &dic->dictionary->tail; e = e->next) {
        if (!writeTag(file, "DBI ") || !writeKey(file, e->item->key) || !writeSubBlock(file, e->item) ||
            !writeTag(file, "/DBI"))
            return -ZLT_ERR_FILE_WRITE;
    }
    if (!writeTag(file, kEndTag))
        return -ZLT_ERR_FILE_WRITE;
    fflush(file);
    return ZLT_ERR_NONE;
}

int DataBase_Load(DataBase *database, FILE *file)
{
    if (!database || !file)
        return -ZLT_ERR_NULL_PARAM;
    char tag[4];
    if (!readBytes(file, tag, 4))
        return -ZLT_ERR_FILE_READ;
    if (memcmp(tag, kFileTag, 4) != 0)
        return kNotADatabaseFile;
    DataBaseItem *parent = nullptr;
    DataBaseItem *last = nullptr;
    std::vector<DataBaseItem *> outer; // the parents before each open block
    while (readBytes(file, tag, 4)) {
        if (memcmp(tag, kEndTag, 4) == 0)
            break;
        // Closing tags of records carry nothing: nesting follows from the block tags alone.
        if (memcmp(tag, "/DBN", 4) == 0 || memcmp(tag, "/DBI", 4) == 0)
            continue;
        // A block belongs to the record just read. For A holding B holding C, the first block
        // pushes null and makes A the parent, the second pushes A and makes B the parent; each
        // "/DBC" then pops one step back.
        if (memcmp(tag, "DBC ", 4) == 0) {
            outer.push_back(parent);
            parent = last;
            continue;
        }
        if (memcmp(tag, "/DBC", 4) == 0) {
            parent = outer.empty() ? nullptr : outer.back();
            if (!outer.empty())
                outer.pop_back();
            continue;
        }
        // A top-level record starts afresh, so a block left open before it cannot become its
        // parent.
        if (memcmp(tag, "DBI ", 4) == 0) {
            parent = nullptr;
            outer.clear();
        }
        if (!readRecord(file, parent, database, &last))
            break;
    }
    return ZLT_ERR_NONE;
}
