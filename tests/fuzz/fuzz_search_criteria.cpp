// SearchCriteria texts from peers: the media database's reading of them into a condition with
// bound values (what the live Search runs), and the in-memory parser: tokenizing and parsing into
// a tree under the server's search capabilities, and evaluating the tree over a small in-memory
// keyed database (a folder loop included) as the in-memory Search does.

#include "dms/cds/CDS_Model.h"
#include "dms/cds/DMS_Search.h"
#include "dms/db/ZLT_DBQueryTerms.h"
#include "dms/memdb/DLNA_DataBase.h"
#include "dms/server/ServerNaming.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

DataBaseItem *fuzzSearchObject(DataBase *db, int32_t number, int32_t parent, const char *title, int32_t classType,
                               int32_t type)
{
    DataBaseItem *o = DataBase_AddNewInt32KeyItem(CDS_PROP_ID, number, nullptr, db);
    DataBase_AddNewInt32KeyItem(CDS_PROP_PARENT_ID, parent, o, db);
    DataBase_AddNewStrKeyItem(CDS_PROP_TITLE, title, o, db);
    DataBase_AddNewInt32KeyItem(CDS_PROP_CLASS, classType, o, db);
    DataBase_AddNewInt32KeyItem(CDS_PROP_TYPE, type, o, db);
    return o;
}

DataBase *fuzzSearchDatabase()
{
    DataBase *db = DataBase_Create(0, 0);
    fuzzSearchObject(db, 0, -1, "ROOT", CDS_CLASS_CONTAINER, 1);
    fuzzSearchObject(db, 1, 0, "Folder", CDS_CLASS_STORAGE_FOLDER, 1);
    fuzzSearchObject(db, 5, 6, "Loop", CDS_CLASS_CONTAINER, 1);
    fuzzSearchObject(db, 6, 5, "Loop back", CDS_CLASS_CONTAINER, 1);
    DataBaseItem *song = fuzzSearchObject(db, 2, 1, "Song", CDS_CLASS_AUDIO_ITEM, 2);
    DataBase_AddNewStrKeyItem(CDS_PROP_ARTIST, "Artist", song, db);
    DataBase_AddNewStrKeyItem(CDS_PROP_DATE, "2012-11-01", song, db);
    DataBaseItem *res = DataBase_AddNewStrKeyItem(CDS_PROP_RES, "http://h/2.mp3", song, db);
    DataBase_AddNewInt64KeyItem(CDS_PROP_RES_SIZE, 1234, res, db);
    fuzzSearchObject(db, 3, 6, "Clip", CDS_CLASS_VIDEO_ITEM, 2);
    return db;
}

// Every property searchable; the numbers as numbers.
SearchCaps *fuzzSearchAllCaps()
{
    auto *caps = static_cast<SearchCaps *>(calloc(1, sizeof(SearchCaps)));
    for (int32_t i = 0; caps && i < CDS_PROPERTY_COUNT; ++i)
        Server_SetSearchCapabilities(i, i == CDS_PROP_RES_SIZE || i == CDS_PROP_DATE ? 2 : 1, 1, caps);
    return caps;
}

void fuzzSearchFree(DBDicIter *set)
{
    if (set)
        set->ops->terminate(set);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SearchCaps *caps = Server_CreateSearchCapabilitiesList();
    static SearchCaps *all = fuzzSearchAllCaps();
    static DataBase *db = fuzzSearchDatabase();
    char *text = static_cast<char *>(malloc(size + 1));
    if (!text)
        return 0;
    memcpy(text, data, size);
    text[size] = '\0';
    // the condition names only fixed columns and one parameter per value it holds
    const zltdb::Condition condition = zltdb::searchCondition(text);
    size_t marks = 0;
    for (size_t at = condition.sql.find(":q"); at != std::string::npos; at = condition.sql.find(":q", at + 1))
        ++marks;
    if (marks != condition.values.size() || (condition.matchesNothing && !condition.sql.empty()) ||
        (!ZLT_searchCriteriaValid(text) && !condition.sql.empty()))
        __builtin_trap();
    for (const SearchCaps *c : {caps, all}) {
        SearchNode *root = nullptr;
        Search_SearchCrit(text, c, &root);
        for (const char *container : {"0", "5"}) {
            DBDicIter *found = Search_SearchProcess(container, root, db, c);
            fuzzSearchFree(DataBase_MakeRootItemIter(found, db));
            fuzzSearchFree(found);
            if (root && root->first && root->first->kind == SEARCH_NODE_RELATION)
                fuzzSearchFree(Search_GetSearchIter(container, root->first, db, c));
        }
        Search_FreeTree(root);
    }
    Token_FreeList(Search_Tokenize(text));
    free(text);
    return 0;
}
