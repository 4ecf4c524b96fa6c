/*
 * Reads date texts into a record, packs a date into one wrapping 32-bit count of seconds, and
 * turns a record or such a number back into text. Parsing corrects the fields first and then hands
 * them to the packing function, so record and number agree. Reading a number back repeats the
 * packing for 1 January of each candidate year and splits the remainder into day and time.
 */
#include "dms/dlna/DLNA_Date.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Days before each month of a 365-day year; entry 0 is January, so month m uses entry m - 1.
constexpr uint32_t kCumulativeDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr uint32_t kTimeBaseOffset = 242591744u;

uint32_t digits(const char *text, size_t at, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value * 10 + static_cast<uint32_t>(text[at + i] - '0');
    return value;
}

} // namespace

uint32_t Util_DateGetAbsTimeTimeBase(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                                     uint32_t second)
{
    const uint32_t y = year < 1900 ? 1900 : year;
    const uint32_t m = month == 0 ? 1 : month;
    const uint32_t d = day == 0 ? 1 : day;
    // Leap days of earlier years are not counted: each year adds a flat 365. For 2024-03-01 this
    // gives 59 + 738760 + 1 - 365 = 738455, and the leap step below makes it 738456, one more than
    // 29 February.
    uint32_t days = kCumulativeDays[(m > 12 ? 12 : m) - 1] + y * 365u + d - 365u;
    if (y % 4 == 0 && m >= 3) {
        // The two tests exclude each other: 2024 passes the first, 2000 the second, 2100 neither.
        if (y % 100 != 0)
            days += 1;
        if (y % 400 == 0)
            days += 1;
    }
    // The sum wraps modulo 2^32. Hour 24 and minute or second 60 still count; larger values add
    // nothing.
    return days * 86400u + kTimeBaseOffset + (hour > 24 ? 0 : hour * 3600u) + (minute > 60 ? 0 : minute * 60u) +
           (second > 60 ? 0 : second);
}

uint32_t Util_ParseDateTimeBase(const char *text, DateRecord *date)
{
    if (!date)
        return 0;
    // Cleared before the text is checked, so a rejected text leaves a record of zeros.
    memset(date, 0, sizeof(*date));
    if (!text || strlen(text) < 8)
        return 0;
    // Fixed positions; a field the text is too short for reads as 0.
    const size_t len = strlen(text);
    auto field = [&](size_t at, size_t count) { return at + count <= len ? digits(text, at, count) : 0u; };
    uint32_t year = field(0, 4), month = field(5, 2), day = field(8, 2);
    uint32_t hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (year < 1900) {
        year = 1900;
        month = 1;
        day = 1;
    }
    if (month == 0 || month > 12)
        month = 1;
    // A text such as "2024-05-" is too short for a day, which reads as 0 and becomes 1.
    if (day == 0 || day > 31)
        day = 1;
    if (hour > 24)
        hour = 0;
    if (minute > 60)
        minute = 0;
    if (second > 60)
        second = 0;
    date->year = static_cast<uint16_t>(year);
    date->month = static_cast<uint8_t>(month);
    date->day = static_cast<uint8_t>(day);
    date->dateNumber = static_cast<int32_t>(year * 10000 + month * 100 + day);
    date->hour = static_cast<uint8_t>(hour);
    date->minute = static_cast<uint8_t>(minute);
    date->second = static_cast<uint8_t>(second);
    date->timeBase = Util_DateGetAbsTimeTimeBase(year, month, day, hour, minute, second);
    return date->timeBase;
}

char *Util_ParseDateToStringTimeBase(const DateRecord *date)
{
    // Room for 19 characters and the terminator; the caller frees the text.
    char *out = static_cast<char *>(malloc(20));
    if (!out)
        return nullptr;
    if (!date || date->timeBase == 0) {
        memcpy(out, "1900-01-01 00:00:00", 20);
        return out;
    }
    snprintf(out, 20, "%04u-%02u-%02u %02u:%02u:%02u", date->year % 10000u, date->month % 100u, date->day % 100u,
             date->hour % 100u, date->minute % 100u, date->second % 100u);
    return out;
}

char *Util_DateGetStringFromAbsTimeTimeBase(uint32_t timeBase)
{
    constexpr uint32_t kFirstYear = 1970, kLastYear = 2105, kYearSeconds = 365u * 86400u;
    DateRecord date{};
    if (timeBase == 0)
        return Util_ParseDateToStringTimeBase(&date);
    for (uint32_t year = kFirstYear; year <= kLastYear; ++year) {
        // Each year of the range covers its own 365 days of numbers (the span fits in 32 bits).
        const uint32_t offset = timeBase - Util_DateGetAbsTimeTimeBase(year, 1, 1, 0, 0, 0);
        // A number from an earlier year of the range wraps to a large offset and is passed over,
        // just like one from a later year.
        if (offset >= kYearSeconds)
            continue;
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        uint32_t dayOfYear = offset / 86400u;
        const uint32_t seconds = offset % 86400u;
        uint32_t month = 1;
        uint32_t day;
        if (leap && dayOfYear == 59) {
            month = 2;
            day = 29;
        } else {
            // Days after 29 February move down by one to fit the table: day 60 of 2024 becomes 59,
            // giving month 3 and day 59 - 59 + 1 = 1.
            if (leap && dayOfYear > 59)
                --dayOfYear;
            while (month < 12 && kCumulativeDays[month] <= dayOfYear)
                ++month;
            day = dayOfYear - kCumulativeDays[month - 1] + 1;
        }
        date.year = static_cast<uint16_t>(year);
        date.month = static_cast<uint8_t>(month);
        date.day = static_cast<uint8_t>(day);
        date.dateNumber = static_cast<int32_t>(year * 10000 + month * 100 + day);
        date.hour = static_cast<uint8_t>(seconds / 3600u);
        date.minute = static_cast<uint8_t>(seconds / 60u % 60u);
        date.second = static_cast<uint8_t>(seconds % 60u);
        date.timeBase = timeBase;
        return Util_ParseDateToStringTimeBase(&date);
    }
    return nullptr;
}
