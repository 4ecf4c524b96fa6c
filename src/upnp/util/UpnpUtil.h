#pragma once
// Small shared pieces of the stack: bounded copies into its fixed-size fields, name/number
// tables, and the record carried by its timer jobs.

#include <cstddef>

#define LINE_SIZE 180 // a "line" field: 179 characters and the terminator
#define NAME_SIZE 256 // a "name" field: 255 characters and the terminator

void linecopy(char dest[LINE_SIZE], const char *src);
void namecopy(char dest[NAME_SIZE], const char *src);
void linecopylen(char dest[LINE_SIZE], const char *src, size_t srclen);
void namecopylen(char dest[NAME_SIZE], const char *src, size_t srclen);

typedef struct {
    const char *name;
    int id;
} str_int_entry;

// Binary search of a table sorted by name for the counted name; the index or -1.
int map_str_to_int(const char *name, size_t name_len, const str_int_entry *table, int num_entries,
                   int case_sensitive);
// Linear search for the number; the index or -1.
int map_int_to_str(int id, const str_int_entry *table, int num_entries);

// Carried by timer jobs (re-advertisement, automatic renewal).
typedef struct {
    int handle;
    int eventId; // the timer's id, filled when scheduled
    void *Event; // freed together with the record
} TimerEventRecord;

void free_upnp_timeout(TimerEventRecord *event);
