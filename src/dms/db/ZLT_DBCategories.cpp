/*
 * Translates between the five song categories' numbers, names, tables and sub-container id
 * prefixes, all read from one constant table. Lookups by number or prefix share two small scans,
 * and the lookup by name does its own. No match, or a null string, gives 0 where a number is
 * returned and null where text is. Returned strings are literals, so callers must not free them.
 */
#include "dms/db/ZLT_SQLite3.h"

#include <cstring>

namespace {

struct Category {
    int number;
    const char *name; // container name, also the song column
    const char *table;
    const char *prefix;
};

const Category kCategories[5] = {
    {ZLT_TB_ALBUM, "album", "album_tb", "al_"},  {ZLT_TB_ARTIST, "artist", "artist_tb", "ar_"},
    {ZLT_TB_GENRE, "genre", "genre_tb", "ge_"},  {ZLT_TB_YEAR, "year", "year_tb", "ye_"},
    {ZLT_TB_MOOD, "mood", "mood_tb", "mo_"},
};

const Category *byNumber(int number)
{
    for (const Category &c : kCategories)
        if (c.number == number)
            return &c;
    return nullptr;
}

// Only the first three characters decide, so "al_12" finds the album row; a shorter id such as
// "al" matches nothing because its terminator already differs from the prefix.
const Category *byPrefix(const char *id)
{
    if (!id)
        return nullptr;
    for (const Category &c : kCategories)
        if (strncmp(id, c.prefix, 3) == 0)
            return &c;
    return nullptr;
}

} // namespace

int ZLT_getKXDependTableIndex(const char *name)
{
    if (!name)
        return 0;
    for (const Category &c : kCategories)
        if (strcmp(c.name, name) == 0)
            return c.number;
    return 0;
}

int ZLT_getKXDependTableIndexBySubContainer(const char *id)
{
    const Category *c = byPrefix(id);
    return c ? c->number : 0;
}

const char *ZLT_getKXDependTableName(int number)
{
    const Category *c = byNumber(number);
    return c ? c->table : nullptr;
}

const char *ZLT_getKXDependContainerName(int number)
{
    const Category *c = byNumber(number);
    return c ? c->name : nullptr;
}

const char *ZLT_getKXDependFieldName(int number) { return ZLT_getKXDependContainerName(number); }

const char *ZLT_getKXDependParentNameSubContainer(const char *id)
{
    const Category *c = byPrefix(id);
    return c ? c->name : nullptr;
}
