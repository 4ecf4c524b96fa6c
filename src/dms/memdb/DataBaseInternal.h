#pragma once
// Shared by the store's source files only.

#include "dms/memdb/DLNA_DataBase.h"

// -1, 0, 1 for two keys of the same type.
int DataBaseKey_Order(const DataBaseKey *a, const DataBaseKey *b);

DBDicIter *DBDicIter_Create(void);
int DBDicIter_Append(DBDicIter *iter, DBDicEntry *entry); // 0, or 5
bool DBDicIter_Holds(const DBDicIter *iter, const DBDicEntry *entry);
// Drops one reference; the current reference moves back when it was that one.
void DBDicIter_RemoveNode(DBDicIter *iter, DBDicIterNode *node);

// Unlinks and frees an entry (the item is left alone and forgets the entry).
void DBDictionary_UnlinkEntry(DBDicEntry *entry);
// Matching entries of a dictionary; comparator null compares key identity.
DBDicIter *DataBase_CollectMatches(const DataBaseKey *key, DataBaseKeyComparator comparator,
                                   DBDictionary *dictionary);
