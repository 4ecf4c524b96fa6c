#pragma once
// Date texts "YYYY-MM-DD hh:mm:ss" read into a record and a 32-bit time-base number, which
// orders times and marks a date as present; it is not calendar time.

#include <cstdint>

typedef struct {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    int32_t dateNumber; // year * 10000 + month * 100 + day
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint32_t timeBase; // 0 when the text was too short
} DateRecord;

// Fills the record; returns its time base.
uint32_t Util_ParseDateTimeBase(const char *text, DateRecord *date);
uint32_t Util_DateGetAbsTimeTimeBase(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                                     uint32_t second);
// New 20-byte text "YYYY-MM-DD hh:mm:ss"; "1900-01-01 00:00:00" for a time base of 0.
char *Util_ParseDateToStringTimeBase(const DateRecord *date);
// The date a time base stands for, as Util_ParseDateToStringTimeBase gives it. The 32-bit time
// base wraps about every 136 years, so only the years 1970..2105 are read back; the 31 December
// of a leap year has the same number as the 1 January after it and reads back as that day, and
// 24:00 or a 60th minute or second as the normalised time. Null for a number no date in that
// range has; "1900-01-01 00:00:00" for 0.
char *Util_DateGetStringFromAbsTimeTimeBase(uint32_t timeBase);
