/*
 * Turns a model name into a TVInfo with a model-type number and its attributes. The public lookup
 * picks a known prefix of the name, tries the patterns of the model types linked to that prefix on
 * the rest of the name, and reads the other fields from maps keyed by the type it found. When no
 * pattern fits, fixed rules on letters of the name and on the area answer instead. The tables are
 * filled by editing calls or from a text file without section names, so loading and saving must
 * walk them in the same order. Numbers from a table match are list positions, which makes list
 * order part of the data.
 */
#include "remote/discovery/ModelFinder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qm::discovery {

namespace {

using Texts = ModelFinder::Texts;

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A decimal count followed by every white space character; false when none can be read.
bool readCount(FILE *f, long &count)
{
    if (std::fscanf(f, "%ld", &count) != 1)
        return false;
    int c;
    // Eating the line end matters: otherwise the next readText would return the empty remainder of
    // the count's own line. The first character that is not white space goes back to the stream
    // for that next read.
    while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
    }
    if (c != EOF)
        std::ungetc(c, f);
    return true;
}

// The rest of the line, cut at kMaxLine characters (the rest of a longer line is dropped); false
// at the end of the file.
bool readText(FILE *f, std::string &text)
{
    char buffer[ModelFinder::kMaxLine + 2];
    if (!std::fgets(buffer, int(ModelFinder::kMaxLine + 1), f))
        return false;
    size_t n = std::strlen(buffer);
    // A full buffer without a line end means the line goes on or ends exactly here. Either way its
    // line end is still unread and must be consumed, or the next read would start inside this
    // line.
    if (n == ModelFinder::kMaxLine && buffer[n - 1] != '\n') {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
        }
    }
    // Carriage returns go too, so CRLF files give the same texts. A blank line yields an empty
    // text and true.
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r'))
        buffer[--n] = '\0';
    text.assign(buffer, n);
    return true;
}

// Elements are read while the file has them, so a damaged count cannot make the list grow past it.
void readList(FILE *f, Texts &list)
{
    long count = 0;
    if (!readCount(f, count))
        count = 0;
    std::string text;
    for (long i = 0; i < count && readText(f, text); ++i)
        list.push_back(text);
}

void readListMap(FILE *f, std::map<std::string, Texts> &map)
{
    long count = 0;
    if (!readCount(f, count)) {
        std::printf("Error\n");
        return;
    }
    std::string key;
    for (long i = 0; i < count && readText(f, key); ++i) {
        // A repeated key adds to the list already stored, whereas readTextMap and readIntMap keep
        // the first value of a repeated key.
        Texts &list = map[key];
        readList(f, list);
    }
}

void readTextMap(FILE *f, std::map<std::string, std::string> &map)
{
    long count = 0;
    if (!readCount(f, count)) {
        std::printf("Error\n");
        return;
    }
    std::string key, value;
    for (long i = 0; i < count && readText(f, key) && readText(f, value); ++i)
        map.try_emplace(key, value);
}

void readIntMap(FILE *f, std::map<std::string, int32_t> &map)
{
    long count = 0;
    if (!readCount(f, count))
        count = 0;
    std::string key;
    for (long i = 0; i < count && readText(f, key); ++i) {
        long value = 0;
        // readCount also moves past the line end, up to the next key. A key without a readable
        // number ends the map and is not stored.
        if (!readCount(f, value))
            break;
        map.try_emplace(key, int32_t(value));
    }
}

// Writes the layout readList expects: the count, then one text per line. A text holding a line
// break would come back as two elements.
void writeList(FILE *f, const Texts &list)
{
    std::fprintf(f, "%zu\n", list.size());
    for (const std::string &t : list)
        std::fprintf(f, "%s\n", t.c_str());
}

void writeListMap(FILE *f, const std::map<std::string, Texts> &map)
{
    std::fprintf(f, "%zu\n", map.size());
    for (const auto &[key, list] : map) {
        std::fprintf(f, "%s\n", key.c_str());
        writeList(f, list);
    }
}

void writeTextMap(FILE *f, const std::map<std::string, std::string> &map)
{
    std::fprintf(f, "%zu\n", map.size());
    for (const auto &[key, value] : map)
        std::fprintf(f, "%s\n%s\n", key.c_str(), value.c_str());
}

void writeIntMap(FILE *f, const std::map<std::string, int32_t> &map)
{
    std::fprintf(f, "%zu\n", map.size());
    for (const auto &[key, value] : map)
        std::fprintf(f, "%s\n%d\n", key.c_str(), value);
}

// The position is the number handed out for a text, so deleting or reordering entries changes the
// numbers of those behind them.
int32_t positionOf(const Texts &list, const std::string &text)
{
    const auto it = std::find(list.begin(), list.end(), text);
    return it == list.end() ? -1 : int32_t(it - list.begin());
}

// The leading decimal number at `at` (0 when there is none); saturates instead of overflowing.
long long numberAt(const std::string &text, size_t at)
{
    long long value = 0;
    for (size_t i = at; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value > 100000000000000000LL ? value : value * 10 + (text[i] - '0');
    return value;
}

// "x" in the pattern stands for any one character, "*" for any rest.
std::string applyWildcards(const std::string &pattern, std::string copy)
{
    // Works by position: the pattern "xxC*" turns "32C55" into "xxC*", equal to the pattern, but
    // "32D55" into "xxD*". The rest under "*" may be empty; without a "*" the lengths must agree
    // for the caller's comparison to succeed.
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == 'x' && copy.size() > i)
            copy[i] = 'x';
        else if (pattern[i] == '*' && copy.size() >= i)
            copy = copy.substr(0, i) + "*";
    }
    return copy;
}

bool linePrefix(const std::string &name, const std::string &prefix)
{
    // The size test keeps an unset prefix from matching, since comparing with fewer than two
    // letters is never tried.
    return prefix.size() == 2 && name.compare(0, 2, prefix) == 0;
}

char letterAt(const std::string &name, size_t at)
{
    return at < name.size() ? name[at] : '\0';
}

} // namespace

void ModelFinder::addUnique(Texts &list, const std::string &text)
{
    if (!text.empty() && std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

void ModelFinder::eraseFirst(Texts &list, const std::string &text)
{
    const auto it = std::find(list.begin(), list.end(), text);
    if (it != list.end())
        list.erase(it);
}

// The area, the fallback names and m_loaded stay as they are, because they are not part of the
// file.
void ModelFinder::clearTables()
{
    for (Texts *list : {&m_modelTypes, &m_deviceTypes, &m_prefixes, &m_modelYears, &m_options, &m_areas})
        list->clear();
    m_prefixModelTypes.clear();
    m_modelMap.clear();
    m_modelDeviceTypes.clear();
    m_modelYearMap.clear();
    m_modelOptions.clear();
    m_modelPrefixLengths.clear();
    m_modelAreas.clear();
    m_modelTTX.clear();
    m_modelMHP.clear();
}

bool ModelFinder::LoadData(const char *path)
{
    if (!path || !*path)
        return false;
    File f(std::fopen(path, "r"));
    if (!f)
        return false;
    // Clearing waits until the file is open, so a failed open leaves the previous tables in use.
    clearTables();
    char header[256] = {};
    // The header word has to be consumed, or the first count would run into its letters. The width
    // leaves one byte for the terminator.
    if (std::fscanf(f.get(), "%255s", header) != 1)
        header[0] = '\0';
    for (Texts *list : {&m_modelTypes, &m_deviceTypes, &m_prefixes, &m_modelYears, &m_options, &m_areas})
        readList(f.get(), *list);
    // The sections carry no names, so this sequence must mirror SaveData exactly; a swapped pair
    // would load one table's content into another.
    readListMap(f.get(), m_prefixModelTypes);
    readListMap(f.get(), m_modelMap);
    readTextMap(f.get(), m_modelDeviceTypes);
    readTextMap(f.get(), m_modelYearMap);
    readTextMap(f.get(), m_modelOptions);
    readIntMap(f.get(), m_modelPrefixLengths);
    readListMap(f.get(), m_modelAreas);
    readIntMap(f.get(), m_modelTTX);
    readIntMap(f.get(), m_modelMHP);
    m_loaded = true;
    return true;
}

bool ModelFinder::SaveData(const char *path)
{
    if (!path || !*path)
        return false;
    // Opening for writing empties an existing file at once, before anything new is in it.
    File f(std::fopen(path, "w"));
    if (!f)
        return false;
    // Must stay a single word without spaces, since LoadData skips exactly one word.
    std::fprintf(f.get(), "Version:1.0\n");
    for (const Texts *list : {&m_modelTypes, &m_deviceTypes, &m_prefixes, &m_modelYears, &m_options, &m_areas})
        writeList(f.get(), *list);
    writeListMap(f.get(), m_prefixModelTypes);
    writeListMap(f.get(), m_modelMap);
    writeTextMap(f.get(), m_modelDeviceTypes);
    writeTextMap(f.get(), m_modelYearMap);
    writeTextMap(f.get(), m_modelOptions);
    writeIntMap(f.get(), m_modelPrefixLengths);
    writeListMap(f.get(), m_modelAreas);
    writeIntMap(f.get(), m_modelTTX);
    writeIntMap(f.get(), m_modelMHP);
    return std::ferror(f.get()) == 0;
}

size_t ModelFinder::FindXPosition(const std::string &text)
{
    const size_t at = text.find('x');
    // An "x" at the very start counts as none: "32x" gives 2, while "x32" and "325" both give 3,
    // the full length.
    return at == std::string::npos || at == 0 ? text.size() : at;
}

void ModelFinder::LinkPrefixWithModelType(const std::string &modelType, const std::string &prefix)
{
    if (modelType.empty())
        return;
    Texts &list = m_prefixModelTypes[prefix];
    if (std::find(list.begin(), list.end(), modelType) == list.end())
        list.push_back(modelType);
    // Rebuilds the list in the order of m_modelTypes, because the lookup takes the first type that
    // matches. With types A, B, C, linking A to a prefix that has C gives A, C. A type not yet in
    // m_modelTypes drops out here, so AddModelType has to come first.
    Texts ordered;
    for (const std::string &t : m_modelTypes)
        if (std::find(list.begin(), list.end(), t) != list.end())
            ordered.push_back(t);
    list = ordered;
}

void ModelFinder::ClearPrefixWithModelType(const std::string &modelType)
{
    for (auto &[prefix, list] : m_prefixModelTypes)
        eraseFirst(list, modelType);
}

bool ModelFinder::patternMatches(const std::string &pattern, const std::string &suffix) const
{
    const size_t tilde = pattern.find('~');
    if (tilde == std::string::npos)
        return applyWildcards(pattern, suffix) == pattern;
    const std::string low = pattern.substr(0, tilde);
    const std::string high = pattern.substr(tilde + 1);
    // For a range, k is where the number starts in the lower bound, and the upper bound is read at
    // the same offset, so both must repeat the same lead: "A10~A20", not "A10~20".
    size_t k = 0;
    while (k < low.size() && !std::isdigit(static_cast<unsigned char>(low[k])))
        ++k;
    if (k == low.size())
        return false;
    const long long value = numberAt(suffix, k);
    if (value < numberAt(low, k) || value > numberAt(high, k))
        return false;
    // Only the lead before the number is compared. "A15B" against "A10~A20" has k = 1 and value
    // 15, and its "A" agrees, so it matches whatever follows the digits.
    const std::string copy = applyWildcards(pattern, suffix);
    return copy.size() >= k && copy.compare(0, k, low, 0, k) == 0;
}

int32_t ModelFinder::FindModelType(const std::string &modelName, const Texts &candidates, int32_t prefixLength)
{
    for (const std::string &type : candidates) {
        // An empty area list means the type is valid in any area. The subscript adds an empty
        // entry for a type without one, which is why this method cannot be const.
        const Texts &areas = m_modelAreas[type];
        if (!areas.empty() && std::find(areas.begin(), areas.end(), m_area) == areas.end())
            continue;
        size_t start;
        // A known prefix fixes where the suffix starts; -1 means none was found, and each type
        // then brings its own prefix length.
        if (prefixLength >= 0) {
            start = std::min(size_t(prefixLength), modelName.size());
        } else {
            // A negative stored length reads as 0: the match needs a start inside the name.
            const int32_t own = std::max(m_modelPrefixLengths[type], 0);
            if (size_t(own) >= modelName.size())
                continue;
            start = size_t(own);
        }
        std::string suffix = modelName.substr(start);
        // Names starting with "P" are matched against patterns with this tag in front: "PA50C1"
        // with prefix length 2 becomes "(PDP)50C1" and fits "(PDP)xxC*".
        if (!modelName.empty() && modelName[0] == 'P')
            suffix = "(PDP)" + suffix;
        for (const std::string &pattern : m_modelMap[type])
            if (patternMatches(pattern, suffix))
                return positionOf(m_modelTypes, type);
    }
    return -1;
}

// Fills in fixed numbers that do not depend on the loaded lists. ttx and mhp keep the false they
// were created with.
void ModelFinder::applyFallback(const std::string &name, TVInfo &info) const
{
    auto set = [&info](int32_t type, int32_t device, int32_t year, int32_t option) {
        info.modelType = type;
        info.deviceType = device;
        info.modelYear = year;
        info.option = option;
    };
    if (linePrefix(name, m_fallback.displayPrefix1)) {
        auto begins = [&name](const std::string &model) {
            // Compares at most the first eight characters, so longer names with the same beginning
            // match as well.
            return !model.empty() && name.compare(0, 8, model, 0, 8) == 0;
        };
        set(begins(m_fallback.displayModel1) || begins(m_fallback.displayModel2) ? 25 : 24, 0, 1, 2);
        return;
    }
    if (linePrefix(name, m_fallback.displayPrefix2) && letterAt(name, 4) == 'B') {
        int32_t type = 22;
        if (m_area == "AREA_KO")
            type = 27;
        else if (m_area == "AREA_EU")
            type = 32;
        else if (m_area == "AREA_BRAZIL")
            type = 41;
        else if (m_area == "AREA_CHINA")
            type = 55;
        set(type, 0, 1, 2);
        return;
    }
    // The fifth character chooses a default; a shorter name gives NUL and takes the last case. The
    // years matter beyond this class: IRemoteSetting::IsSupportedAES128 tests for a modelYear of
    // at least 2.
    switch (letterAt(name, 4)) {
    case 'C': set(15, 0, 0, 1); break;
    case 'D': set(52, 0, 1, 2); break;
    case 'E': set(52, 0, 2, 2); break;
    default: set(190, 0, 3, 2); break;
    }
    // These prefixes override the letter's choice. The number is read from the fifth character on:
    // "AB-C6500" gives 6500 and type 121, "AB-C8500" gives 128, and a name without digits there
    // counts as 0.
    if (linePrefix(name, m_fallback.discPlayerPrefix))
        set(numberAt(name, 4) < 8000 ? 121 : 128, 1, 1, 2);
    else if (linePrefix(name, m_fallback.homeTheatrePrefix))
        set(127, 1, 1, 2);
    else if (linePrefix(name, m_fallback.soundbarPrefix))
        set(129, 1, 1, 2);
}

TVInfo ModelFinder::FindModelType(const std::string &modelName)
{
    TVInfo info{};
    if (modelName.size() < 2) {
        info.modelType = -1;
        return info;
    }
    const std::string *chosen = nullptr;
    // The loop does not stop at a hit, so the last matching prefix in the list wins. With "AB"
    // before "AB3", the name "AB32C5" uses "AB3" and leaves the suffix "2C5".
    for (const std::string &prefix : m_prefixes)
        if (modelName.compare(0, prefix.size(), prefix) == 0)
            chosen = &prefix;
    // "None" is the key under which types for names without a known prefix are linked.
    const Texts candidates = chosen ? m_prefixModelTypes[*chosen] : m_prefixModelTypes["None"];
    const int32_t prefixLength = chosen ? int32_t(chosen->size()) : -1;
    info.modelType = FindModelType(modelName, candidates, prefixLength);
    if (info.modelType == -1) {
        applyFallback(modelName, info);
        return info;
    }
    const std::string &type = m_modelTypes[size_t(info.modelType)];
    // A type without a link, or linked to a text no longer in its list, gets index 0 rather than
    // -1.
    info.deviceType = std::max(positionOf(m_deviceTypes, m_modelDeviceTypes[type]), 0);
    info.modelYear = std::max(positionOf(m_modelYears, m_modelYearMap[type]), 0);
    info.option = std::max(positionOf(m_options, m_modelOptions[type]), 0);
    info.ttx = m_modelTTX[type] == 1;
    info.mhp = m_modelMHP[type] == 1;
    return info;
}

} // namespace qm::discovery
