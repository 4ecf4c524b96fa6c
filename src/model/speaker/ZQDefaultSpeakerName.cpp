#include "model/speaker/ZQDefaultSpeakerName.h"

#include "platform/Resources.h"

ZQDefaultSpeakerName::ZQDefaultSpeakerName(const QString &name, const QString &imageStem)
    : m_name(name), m_normalImageName(imageStem + QLatin1String("nor")),
      m_selectedImageName(imageStem + QLatin1String("sel"))
{
}

QList<std::shared_ptr<ZQDefaultSpeakerName>> ZQDefaultSpeakerName::defaultNames()
{
    static const struct
    {
        const char *key;
        const char *stem;
    } kPresets[] = {
        {QT_TRID_NOOP("HTS_SID_LIVING_ROOM"), "speakers_icon_livingroom_02_"},
        {QT_TRID_NOOP("HTS_SID_BEDROOM"), "speakers_icon_bedroom_02_"},
        {QT_TRID_NOOP("HTS_SID_BATHROOM"), "speakers_icon_bathroom_02_"},
        {QT_TRID_NOOP("HTS_SID_ROMM"), "speakers_icon_room_02_"},
        {QT_TRID_NOOP("HTS_SID_SMAL_ROMM"), "speakers_icon_room_02_"},
        {QT_TRID_NOOP("COM_SID_TRANS_KITCHEN"), "speakers_icon_kitchen_02_"},
        {QT_TRID_NOOP("HTS_LIBRARY"), "speakers_icon_library_02_"},
        {QT_TRID_NOOP("HTS_SID_HOME"), "speakers_icon_home_02_"},
        {QT_TRID_NOOP("HTS_SID_OFFICE"), "speakers_icon_office_02_"},
        // The generic preset names a speaker. It has a key of its own: the equaliser key it once
        // shared reads "Equalizer" wherever the equaliser is titled, and a room named "Equalizer"
        // would make no sense in the name list.
        {QT_TRID_NOOP("COM_SID_SPEAKER"), "speakers_icon_seaker_02_"},
    };
    QList<std::shared_ptr<ZQDefaultSpeakerName>> names;
    for (const auto &preset : kPresets)
        names.append(std::make_shared<ZQDefaultSpeakerName>(qm::localized(preset.key), QString::fromLatin1(preset.stem)));
    return names;
}

std::shared_ptr<ZQDefaultSpeakerName> ZQDefaultSpeakerName::defaultImageNameFromName(const QString &name)
{
    auto entry = std::make_shared<ZQDefaultSpeakerName>(name, QStringLiteral("speakers_icon_seaker_02_"));
    for (const auto &preset : defaultNames())
        if (preset->name() == name)
            entry = preset;
    return entry;
}
