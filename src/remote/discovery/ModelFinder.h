#pragma once
// Classifies a device by its model name: a model-type number, three small indexes and two flags.
// Lookup tables can be loaded from and saved to a model-info text file; when they give no answer,
// fixed fallback rules decide by letters of the name and by the area.
//
// No lock of its own: the discovery engine calls it under its own lock.

#include "remote/discovery/TVInfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm::discovery {

class ModelFinder {
public:
    using Texts = std::vector<std::string>;

    // The maker's product-line prefixes (two letters each) and the two display model names (eight
    // characters) of the fallback rules; compared case-sensitively. Empty: never matches.
    struct FallbackNames {
        std::string displayPrefix1;
        std::string displayPrefix2;
        std::string discPlayerPrefix;
        std::string homeTheatrePrefix;
        std::string soundbarPrefix;
        std::string displayModel1;
        std::string displayModel2;
    };

    // Lines longer than this are cut; the rest of such a line is dropped.
    static constexpr size_t kMaxLine = 1022;

    bool LoadData(const char *path);
    bool SaveData(const char *path);
    bool IsFileLoad() const { return m_loaded; }
    void SetAreaInfo(const char *area) { m_area = area ? area : ""; }
    void SetFallbackNames(const FallbackNames &names) { m_fallback = names; }

    // A record that is zero except modelType (-1 when not found), ttx, mhp, option, modelYear, deviceType.
    TVInfo FindModelType(const std::string &modelName);
    // The table match: the model-type number, or -1.
    int32_t FindModelType(const std::string &modelName, const Texts &candidates, int32_t prefixLength);
    static size_t FindXPosition(const std::string &text);

    // ---- table editing
    void AddModelType(const std::string &t) { addUnique(m_modelTypes, t); }
    void AddDeviceType(const std::string &t) { addUnique(m_deviceTypes, t); }
    void AddPrefix(const std::string &t) { addUnique(m_prefixes, t); }
    void AddModelYear(const std::string &t) { addUnique(m_modelYears, t); }
    void AddOption(const std::string &t) { addUnique(m_options, t); }
    void AddArea(const std::string &t) { addUnique(m_areas, t); }
    void DeleteModelType(const std::string &t) { eraseFirst(m_modelTypes, t); }
    void DeleteDeviceType(const std::string &t) { eraseFirst(m_deviceTypes, t); }
    void DeletePrefix(const std::string &t) { eraseFirst(m_prefixes, t); }
    void DeleteModelYear(const std::string &t) { eraseFirst(m_modelYears, t); }
    void DeleteOption(const std::string &t) { eraseFirst(m_options, t); }
    void DeleteArea(const std::string &t) { eraseFirst(m_areas, t); }
    void LinkPrefixWithModelType(const std::string &modelType, const std::string &prefix);
    void AddModel(const std::string &modelType, const std::string &pattern) { addUnique(m_modelMap[modelType], pattern); }
    void LinkModelAreaInfo(const std::string &modelType, const std::string &area) { addUnique(m_modelAreas[modelType], area); }
    void LinkModelYear(const std::string &modelType, const std::string &v) { setText(m_modelYearMap, modelType, v); }
    void LinkModelOption(const std::string &modelType, const std::string &v) { setText(m_modelOptions, modelType, v); }
    void LinkModelDeviceType(const std::string &modelType, const std::string &v) { setText(m_modelDeviceTypes, modelType, v); }
    void SetModelPrefixLength(const std::string &modelType, int32_t v) { m_modelPrefixLengths[modelType] = v; }
    void SetModelTTX(const std::string &modelType, int32_t v) { m_modelTTX[modelType] = v; }
    void SetModelMHP(const std::string &modelType, int32_t v) { m_modelMHP[modelType] = v; }
    void ClearPrefixWithModelType(const std::string &modelType);
    void ClearModelMap(const std::string &modelType) { m_modelMap.erase(modelType); }
    void ClearModel(const std::string &modelType) { ClearModelMap(modelType); }
    void ClearModelYear(const std::string &modelType) { m_modelYearMap.erase(modelType); }
    void ClearModelOption(const std::string &modelType) { m_modelOptions.erase(modelType); }
    void ClearModelDeviceType(const std::string &modelType) { m_modelDeviceTypes.erase(modelType); }
    void ClearModelPrefixLength(const std::string &modelType) { m_modelPrefixLengths.erase(modelType); }
    void ClearModelAreaInfoMap(const std::string &modelType) { m_modelAreas.erase(modelType); }
    void ClearTTXMap(const std::string &modelType) { m_modelTTX.erase(modelType); }
    void ClearMHPMap(const std::string &modelType) { m_modelMHP.erase(modelType); }

    // ---- getters (copies)
    Texts GetModelTypes() const { return m_modelTypes; }
    Texts GetDeviceTypes() const { return m_deviceTypes; }
    Texts GetPrefixes() const { return m_prefixes; }
    Texts GetModelYears() const { return m_modelYears; }
    Texts GetOptions() const { return m_options; }
    Texts GetAreaInfo() const { return m_areas; }
    std::map<std::string, Texts> GetPrefixModelType() const { return m_prefixModelTypes; }
    std::map<std::string, Texts> GetModelMap() const { return m_modelMap; }
    std::map<std::string, std::string> GetModelDeviceTypeMap() const { return m_modelDeviceTypes; }
    std::map<std::string, std::string> GetModelYearMap() const { return m_modelYearMap; }
    std::map<std::string, std::string> GetModelOptions() const { return m_modelOptions; }
    std::map<std::string, int32_t> GetModelPrefixLengthMap() const { return m_modelPrefixLengths; }
    std::map<std::string, Texts> GetModelAreaInfoMap() const { return m_modelAreas; }
    std::map<std::string, int32_t> GetModelTTXMap() const { return m_modelTTX; }
    std::map<std::string, int32_t> GetModelMHPMap() const { return m_modelMHP; }

private:
    static void addUnique(Texts &list, const std::string &text);
    static void eraseFirst(Texts &list, const std::string &text);
    static void setText(std::map<std::string, std::string> &map, const std::string &key, const std::string &value)
    {
        if (!value.empty())
            map[key] = value;
    }
    bool patternMatches(const std::string &pattern, const std::string &suffix) const;
    void applyFallback(const std::string &name, TVInfo &info) const;
    void clearTables();

    bool m_loaded = false;
    std::string m_area;
    Texts m_modelTypes;
    Texts m_deviceTypes;
    Texts m_prefixes;
    Texts m_modelYears;
    Texts m_options;
    Texts m_areas;
    std::map<std::string, Texts> m_prefixModelTypes;
    std::map<std::string, Texts> m_modelMap;
    std::map<std::string, std::string> m_modelDeviceTypes;
    std::map<std::string, std::string> m_modelYearMap;
    std::map<std::string, std::string> m_modelOptions;
    std::map<std::string, int32_t> m_modelPrefixLengths;
    std::map<std::string, Texts> m_modelAreas;
    std::map<std::string, int32_t> m_modelTTX;
    std::map<std::string, int32_t> m_modelMHP;
    FallbackNames m_fallback;
};

} // namespace qm::discovery
