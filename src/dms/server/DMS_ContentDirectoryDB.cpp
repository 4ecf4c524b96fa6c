// Browse and Search answered from the server's in-memory keyed database: the object's record is
// found by its number, children by their parent number (property 15), search results by the
// SearchCriteria evaluator; the set is sorted, paged and written as DIDL-Lite.

#include "dms/server/DMS_ContentDirectory.h"

#include "dms/cds/CDS_Model.h"
#include "dms/cds/DMS_Search.h"
#include "dms/server/DMS_DIDL.h"
#include "dms/server/DMS_Server.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const int32_t kCdsDbContainerType = 1;

// The number after the last "#" of an object id.
bool cdsDbObjectNumber(const char *objectId, int32_t *out)
{
    const char *hash = objectId ? strrchr(objectId, '#') : nullptr;
    // digits only, with an optional minus: no blanks or plus sign that strtol would pass over
    if (!hash || !(hash[1] == '-' || (hash[1] >= '0' && hash[1] <= '9')))
        return false;
    errno = 0;
    char *end = nullptr;
    const long n = strtol(hash + 1, &end, 10);
    if (errno != 0 || end == hash + 1 || *end != '\0' || n < INT32_MIN || n > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(n);
    return true;
}

void cdsDbFree(DBDicIter *set)
{
    if (set)
        set->ops->terminate(set);
}

// The top-level record of that number, or null.
DataBaseItem *cdsDbFindObject(int32_t number, DataBase *db)
{
    DBDicIter *found = DataBase_FindInt32KeyItem(CDS_PROP_ID, number, db);
    if (!found)
        return nullptr;
    DataBaseItem *object = nullptr;
    for (DBDicIterNode *n = found->head.next; !object && n != &found->tail; n = n->next)
        if (!n->entry->item->parent)
            object = n->entry->item;
    cdsDbFree(found);
    return object;
}

bool cdsDbIsContainer(const DataBaseItem *object)
{
    const DataBaseItem *type = DataBase_GetSubItem(CDS_PROP_TYPE, object);
    return type && type->key->keyType == DB_KEY_INT32 && type->key->value.int32 == kCdsDbContainerType;
}

int cdsDbWriteObject(const DataBaseItem *object, DataBase *db, DidlDocument *doc)
{
    return cdsDbIsContainer(object) ? ContentDirectory_MakeContainerFromDBItem(object, db, doc)
                                    : ContentDirectory_MakeItemFromDBItem(object, doc);
}

// The set's top-level records, each once, in the set's order.
std::vector<const DataBaseItem *> cdsDbDistinctObjects(DBDicIter *set)
{
    std::vector<const DataBaseItem *> out;
    std::set<const DataBaseItem *> seen;
    for (DBDicIterNode *n = set ? set->head.next : nullptr; set && n != &set->tail; n = n->next) {
        const DataBaseItem *item = n->entry->item;
        if (!item->parent && seen.insert(item).second)
            out.push_back(item);
    }
    return out;
}

// Writes objects [start, start + count) (count 0 or negative: all); an object that cannot be
// written is left out whole.
uint32_t cdsDbWritePage(const std::vector<const DataBaseItem *> &objects, int32_t start, int32_t count, DataBase *db,
                        DidlDocument *doc)
{
    const size_t first = start > 0 ? static_cast<size_t>(start) : 0;
    const size_t limit = count > 0 ? static_cast<size_t>(count) : objects.size();
    uint32_t written = 0;
    for (size_t i = first; i < objects.size() && i - first < limit; ++i)
        written += cdsDbWriteObject(objects[i], db, doc) == 0 ? 1 : 0;
    return written;
}

// The first criterion of a sort text: its direction and property, false when it names none.
bool cdsDbSortKey(const char *sortCriteria, bool *ascending, int32_t *property)
{
    const std::string text = sortCriteria;
    const std::string first = text.substr(0, text.find(','));
    if (first.size() < 2 || (first[0] != '+' && first[0] != '-'))
        return false;
    *ascending = first[0] == '+';
    *property = CDS_GetItemInfoType(first.c_str() + 1);
    return *property > 0;
}

// Every criterion of a sort list names a property with its direction.
bool cdsDbSortValid(const char *sortCriteria)
{
    const std::string text = sortCriteria;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string c = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool ascending = true;
        int32_t property = 0;
        if (!cdsDbSortKey(c.c_str(), &ascending, &property))
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// The search capabilities with each property's key type as the database stores it (a class is
// searched by its name).
SearchCaps cdsDbStoredCaps(const SearchCaps *caps, DataBase *db)
{
    SearchCaps out{};
    for (int32_t p = 0; p < CDS_PROPERTY_COUNT; ++p) {
        out.entries[p] = caps ? caps->entries[p] : SearchCapability{1, 1};
        const DataBaseValueDic *stored = DataBase_GetAttribute(static_cast<uint32_t>(p), db);
        if (stored && p != CDS_PROP_CLASS)
            out.entries[p].keyType = stored->keyType == DB_KEY_STRING ? 1 : 2;
        else if (p == CDS_PROP_CLASS)
            out.entries[p].keyType = 1;
    }
    return out;
}

DataBase *cdsDbOf(Server *server)
{
    return server ? server->mediaDB : nullptr;
}

} // namespace

int ContentDirectory_SortDBItem(const char *sortCriteria, DBDicIter *set, DataBase *database)
{
    if (!sortCriteria || !*sortCriteria)
        return 0;
    bool ascending = true;
    int32_t property = 0;
    if (!cdsDbSortValid(sortCriteria) || !cdsDbSortKey(sortCriteria, &ascending, &property))
        return CDS_ERR_INVALID_SORT;
    const DataBaseValueDic *stored = DataBase_GetAttribute(static_cast<uint32_t>(property), database);
    if (!stored || !set)
        return 0; // nothing carries the property: the order stays
    DataBase_Sort(ascending ? 1 : 0, static_cast<uint32_t>(property), stored->keyType, set);
    return 0;
}

int ContentDirectory_MakeMetadataDidlFromDB(BrowseRequest *request, DidlDocument *doc, Server *server)
{
    DataBase *db = cdsDbOf(server);
    if (!request || !doc || !db)
        return CDS_ERR_WRITE;
    request->numberReturned = 0;
    request->totalMatches = 0;
    int32_t number = 0;
    const DataBaseItem *object = cdsDbObjectNumber(request->objectId, &number) ? cdsDbFindObject(number, db) : nullptr;
    if (!object)
        return CDS_ERR_NO_SUCH_OBJECT;
    const int rc = cdsDbWriteObject(object, db, doc);
    request->numberReturned = rc == 0 ? 1 : 0;
    request->totalMatches = 1;
    return rc;
}

int ContentDirectory_MakeChildDidlFromDB(BrowseRequest *request, DidlDocument *doc, Server *server)
{
    DataBase *db = cdsDbOf(server);
    if (!request || !doc || !db)
        return CDS_ERR_WRITE;
    request->numberReturned = 0;
    request->totalMatches = 0;
    int32_t number = 0;
    if (!cdsDbObjectNumber(request->objectId, &number) || !cdsDbFindObject(number, db))
        return CDS_ERR_NO_SUCH_OBJECT;
    const char *sort = request->sortCriteria ? request->sortCriteria : "";
    if (*sort && !cdsDbSortValid(sort))
        return CDS_ERR_INVALID_SORT;
    DBDicIter *parents = DataBase_FindInt32KeyItem(CDS_PROP_PARENT_ID, number, db);
    DBDicIter *children = parents ? DataBase_MakeRootItemIter(parents, db) : nullptr;
    cdsDbFree(parents);
    ContentDirectory_SortDBItem(sort, children, db);
    const std::vector<const DataBaseItem *> objects = cdsDbDistinctObjects(children);
    cdsDbFree(children);
    request->numberReturned = cdsDbWritePage(objects, request->startingIndex, request->requestedCount, db, doc);
    request->totalMatches = static_cast<uint32_t>(objects.size());
    return 0;
}

int ContentDirectory_MakeSearchMetadataDidlFromDB(SearchRequest *request, DidlDocument *doc, Server *server)
{
    DataBase *db = cdsDbOf(server);
    if (!request || !doc || !db)
        return CDS_ERR_WRITE;
    request->numberReturned = 0;
    request->totalMatches = 0;
    int32_t number = 0;
    if (!cdsDbObjectNumber(request->containerId, &number) || !cdsDbFindObject(number, db))
        return CDS_ERR_NO_SUCH_OBJECT;
    const SearchCaps caps = cdsDbStoredCaps(server->searchCaps, db);
    SearchNode *root = nullptr;
    const int parsed = Search_SearchCrit(request->searchCriteria, &caps, &root);
    if (parsed != 0) {
        Search_FreeTree(root);
        return CDS_ERR_INVALID_CRITERIA;
    }
    const std::string container = std::to_string(number);
    DBDicIter *found = Search_SearchProcess(container.c_str(), root, db, &caps);
    Search_FreeTree(root);
    DBDicIter *objects = found ? DataBase_MakeRootItemIter(found, db) : nullptr;
    cdsDbFree(found);
    // As the live Search, a sort it cannot read leaves the order as found.
    const char *sort = request->sortCriteria ? request->sortCriteria : "";
    if (*sort && cdsDbSortValid(sort))
        ContentDirectory_SortDBItem(sort, objects, db);
    const std::vector<const DataBaseItem *> distinct = cdsDbDistinctObjects(objects);
    cdsDbFree(objects);
    request->numberReturned = cdsDbWritePage(distinct, request->startingIndex, request->requestedCount, db, doc);
    request->totalMatches = static_cast<uint32_t>(distinct.size());
    return 0;
}
