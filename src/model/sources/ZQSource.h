#pragma once
// A place a speaker can play from: a streaming service, a media server, the computer's library, or
// one of the speaker's inputs. A source belongs to one speaker, held weakly; a source made without
// one takes the selected speaker on first use and keeps it.
//
// Sources are changed on the main thread; the handlers that fill them apply their writes there.

#include "model/content/ZQMusicItemsList.h"

#include <QString>
#include <QVariantMap>
#include <QImage>

#include <memory>

class ZQSpeakerLink;

// Every source class names itself with this, so equality can ask whether the other source is of
// the receiver's class or a subclass of it.
#define QM_SOURCE_KIND(Class) \
public: \
    bool isKindOfReceiverClass(const ZQSource &other) const override { return dynamic_cast<const Class *>(&other); } \
\
private:

class ZQSource : public std::enable_shared_from_this<ZQSource>
{
public:
    ZQSource() = default;
    ZQSource(const QString &name, const QString &identifier) : m_name(name), m_identifier(identifier) {}
    virtual ~ZQSource();
    ZQSource(const ZQSource &) = delete;
    ZQSource &operator=(const ZQSource &) = delete;

    // Virtual: the computer's library source reads both lazily.
    virtual QString name() const { return m_name; }
    virtual void setName(const QString &name) { m_name = name; }
    virtual QString identifier() const { return m_identifier; }
    virtual void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    virtual QString iconName() const { return m_iconName; }
    void setIconName(const QString &iconName) { m_iconName = iconName; }

    // Created empty on first read.
    std::shared_ptr<ZQMusicItemListCollection> musicItemListCollection();
    void setMusicItemListCollection(std::shared_ptr<ZQMusicItemListCollection> collection);

    // The owning speaker; when unbound (or gone) the selected speaker, which is then kept.
    std::shared_ptr<ZQSpeakerLink> speaker();
    void setSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker) { m_speaker = speaker; }

    // Class names of the views that show and browse this kind of source (the views map them).
    virtual QString playerClass() const { return {}; }
    virtual QString rootControllerClass() const { return QStringLiteral("ZQServiceViewController"); }

    virtual void takePlaylist() {}
    void currentPlaytime();

    // Same class as the receiver (or a subclass), same identifier, same speaker by address.
    virtual bool isEqual(const std::shared_ptr<ZQSource> &other);
    size_t hash() const;

protected:
    virtual bool isKindOfReceiverClass(const ZQSource &other) const { return true; }

private:
    QString m_name;
    QString m_identifier;
    QString m_iconName;
    std::shared_ptr<ZQMusicItemListCollection> m_collection;
    std::weak_ptr<ZQSpeakerLink> m_speaker;
};

class ZQDevicesSource : public ZQSource
{
    QM_SOURCE_KIND(ZQDevicesSource)
public:
    using ZQSource::ZQSource;
    QString rootControllerClass() const override { return QStringLiteral("ZQDevicesViewController"); }
    QString iconName() const override { return QStringLiteral("icon_source_devices"); }
};

#define QM_INPUT_SOURCE(Class, shared, player)                                                   \
    class Class : public ZQSource                                                                \
    {                                                                                            \
        QM_SOURCE_KIND(Class)                                                                    \
    public:                                                                                      \
        using ZQSource::ZQSource;                                                                \
        static std::shared_ptr<Class> shared();                                                  \
        QString playerClass() const override { return QStringLiteral(player); }                  \
    };
QM_INPUT_SOURCE(ZQAuxSource, sharedAUXSource, "ZQAuxPlayerViewController")
QM_INPUT_SOURCE(ZQBluetoothSource, sharedBluetoothSource, "ZQTvPlayerViewController")
QM_INPUT_SOURCE(ZQHDMIDinSource, sharedHDMIDinSource, "ZQHDMIPlayerController")
QM_INPUT_SOURCE(ZQTvAvSource, sharedTvAvSource, "ZQTvPlayerViewController")
#undef QM_INPUT_SOURCE

class ZQUSBSource : public ZQSource
{
    QM_SOURCE_KIND(ZQUSBSource)
public:
    using ZQSource::ZQSource;
    static std::shared_ptr<ZQUSBSource> sharedUSBSource();
    QString playerClass() const override { return QStringLiteral("ZQUSBPlayerViewController"); }
    QString iconName() const override { return QStringLiteral("icon_s_others_USB"); }
};

// Describes a source kind for the source lists.
class ZQPredefinedSourceData
{
public:
    static std::shared_ptr<ZQPredefinedSourceData> generateFromDictionary(const QVariantMap *dictionary);
    static QStringList standardKeys();

    QString sourceID;
    QString name;
    QImage icon;
    QString rootControllerClass;
    QString playerClass;
    QVariantMap additionalInfo;

    QString description() const;
};
