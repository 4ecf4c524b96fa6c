#pragma once
// The speaker's sound settings as it last reported them: tone controls and the seven-band
// equaliser with its current preset and the preset list. It only stores values; the answer
// handlers write it and post the change notifications, the views read it. Any number is accepted:
// the ranges are the speaker's.

#include "model/util/Property.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The preset list: a running number from 0, in the order of the answer, to the pair
// [preset name, preset index], both texts as received.
using ZQEqualizerPresetList = QMap<int, QStringList>;

class ZQEqualizer
{
public:
    ZQEqualizer() = default;
    ZQEqualizer(const ZQEqualizer &) = delete;
    ZQEqualizer &operator=(const ZQEqualizer &) = delete;

    int bass() const { return m_bass.get(); }
    void setBass(int value) { m_bass.set(value); }
    int treble() const { return m_treble.get(); }
    void setTreble(int value) { m_treble.set(value); }
    int balance() const { return m_balance.get(); }
    void setBalance(int value) { m_balance.set(value); }
    // Dynamic range compression.
    bool drc() const { return m_drc.get(); }
    void setDrc(bool value) { m_drc.set(value); }
    int presetIndex() const { return m_presetIndex.get(); }
    void setPresetIndex(int value) { m_presetIndex.set(value); }
    QString presetName() const { return m_presetName.get(); }
    void setPresetName(const QString &value) { m_presetName.set(value); }

    // Levels of bands 1 to 7.
    int eq1() const { return m_eq[0].get(); }
    void setEq1(int value) { m_eq[0].set(value); }
    int eq2() const { return m_eq[1].get(); }
    void setEq2(int value) { m_eq[1].set(value); }
    int eq3() const { return m_eq[2].get(); }
    void setEq3(int value) { m_eq[2].set(value); }
    int eq4() const { return m_eq[3].get(); }
    void setEq4(int value) { m_eq[3].set(value); }
    int eq5() const { return m_eq[4].get(); }
    void setEq5(int value) { m_eq[4].set(value); }
    int eq6() const { return m_eq[5].get(); }
    void setEq6(int value) { m_eq[5].set(value); }
    int eq7() const { return m_eq[6].get(); }
    void setEq7(int value) { m_eq[6].set(value); }

    // "listcount" and "presetlistcount" of the preset list answer; absent until one arrived.
    std::optional<int> eqListTotalCount() const { return m_eqListTotalCount.get(); }
    void setEqListTotalCount(std::optional<int> value) { m_eqListTotalCount.set(value); }
    std::optional<int> eqListPresetCount() const { return m_eqListPresetCount.get(); }
    void setEqListPresetCount(std::optional<int> value) { m_eqListPresetCount.set(value); }
    ZQEqualizerPresetList eqListDict() const { return m_eqListDict.get(); }
    void setEqListDict(const ZQEqualizerPresetList &value) { m_eqListDict.set(value); }

private:
    qm::Property<int> m_bass;
    qm::Property<int> m_treble;
    qm::Property<int> m_balance;
    qm::Property<bool> m_drc;
    qm::Property<int> m_presetIndex;
    qm::Property<QString> m_presetName{QStringLiteral("")};
    qm::Property<int> m_eq[7];
    qm::Property<std::optional<int>> m_eqListTotalCount;
    qm::Property<std::optional<int>> m_eqListPresetCount;
    qm::Property<ZQEqualizerPresetList> m_eqListDict;
};
