#pragma once
// One preset name the user can give a speaker, with the images that show it in the name chooser.

#include "model/util/Property.h"

#include <QList>
#include <QString>

#include <memory>

class ZQDefaultSpeakerName
{
public:
    // The image names are the stem followed by "nor" and by "sel".
    ZQDefaultSpeakerName(const QString &name, const QString &imageStem);
    ZQDefaultSpeakerName(const ZQDefaultSpeakerName &) = delete;
    ZQDefaultSpeakerName &operator=(const ZQDefaultSpeakerName &) = delete;

    // The presets of the name chooser, in their order, localised (a missing key shows the key).
    static QList<std::shared_ptr<ZQDefaultSpeakerName>> defaultNames();
    // The preset whose name is `name` exactly (letter case included), else a new entry of that
    // name with the generic speaker icon. Reads only resources: safe on any thread.
    static std::shared_ptr<ZQDefaultSpeakerName> defaultImageNameFromName(const QString &name);

    QString name() const { return m_name.get(); }
    void setName(const QString &value) { m_name.set(value); }
    QString normalImageName() const { return m_normalImageName.get(); }
    void setNormalImageName(const QString &value) { m_normalImageName.set(value); }
    QString selectedImageName() const { return m_selectedImageName.get(); }
    void setSelectedImageName(const QString &value) { m_selectedImageName.set(value); }

private:
    qm::Property<QString> m_name;
    qm::Property<QString> m_normalImageName;
    qm::Property<QString> m_selectedImageName;
};
