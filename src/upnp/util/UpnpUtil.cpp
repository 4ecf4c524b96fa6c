/*
 * Copies text into fixed-size fields, looks up names and numbers in tables, and releases timer
 * records. The four copy functions share boundedCopy, so cutting and terminating follow one rule
 * for both field sizes. No state is kept between calls.
 */
#include "upnp/util/UpnpUtil.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Needs destSize of at least 1, since destSize - 1 would wrap at 0; a null src gives an empty
// string.
void boundedCopy(char *dest, size_t destSize, const char *src, size_t srclen)
{
    if (!src)
        srclen = 0;
    const size_t n = srclen < destSize - 1 ? srclen : destSize - 1;
    if (n)
        memcpy(dest, src, n);
    dest[n] = '\0';
}

} // namespace

void linecopy(char dest[LINE_SIZE], const char *src)
{
    boundedCopy(dest, LINE_SIZE, src, src ? strnlen(src, LINE_SIZE) : 0);
}

void namecopy(char dest[NAME_SIZE], const char *src)
{
    boundedCopy(dest, NAME_SIZE, src, src ? strnlen(src, NAME_SIZE) : 0);
}

void linecopylen(char dest[LINE_SIZE], const char *src, size_t srclen)
{
    // The scan stops at srclen, so src needs no terminator. With 300 characters and srclen 300 it
    // counts 180 and 179 are copied.
    boundedCopy(dest, LINE_SIZE, src, src ? strnlen(src, srclen < LINE_SIZE ? srclen : LINE_SIZE) : 0);
}

void namecopylen(char dest[NAME_SIZE], const char *src, size_t srclen)
{
    boundedCopy(dest, NAME_SIZE, src, src ? strnlen(src, srclen < NAME_SIZE ? srclen : NAME_SIZE) : 0);
}

int map_str_to_int(const char *name, size_t name_len, const str_int_entry *table, int num_entries,
                   int case_sensitive)
{
    int top = 0;
    int bot = num_entries - 1;
    while (top <= bot) {
        const int mid = top + (bot - top) / 2;
        const char *entry = table[mid].name;
        int rc = case_sensitive ? strncmp(name, entry, name_len) : strncasecmp(name, entry, name_len);
        // Looking up "HOS" (length 3) against "HOST" compares equal, but entry[3] is 'T', so the
        // search goes on towards smaller entries.
        if (rc == 0 && entry[strnlen(entry, name_len)] != '\0')
            rc = -1; // the name is a prefix of the entry
        if (rc == 0 && strnlen(entry, name_len + 1) < name_len)
            rc = 1;
        if (rc == 0)
            return mid;
        if (rc < 0)
            bot = mid - 1;
        else
            top = mid + 1;
    }
    return -1;
}

int map_int_to_str(int id, const str_int_entry *table, int num_entries)
{
    for (int i = 0; i < num_entries; ++i) {
        if (table[i].id == id)
            return i;
    }
    return -1;
}

void free_upnp_timeout(TimerEventRecord *event)
{
    if (!event)
        return;
    // Released with free(), so Event must come from malloc or be null.
    free(event->Event);
    free(event);
}
