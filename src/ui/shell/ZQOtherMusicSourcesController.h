#pragma once
// The grid of the selected speaker's inputs in the browser area (Wi-Fi, TV sound share,
// Bluetooth, AV devices, HDMI, optical, AUX, USB, coaxial...), one tile each with its name, image
// and status. A double click switches the speaker to that input, or shows the input's screen when
// the speaker already plays it. Rebuilt on every loadContent.
//
// Threads: main thread only.

#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQCustomColorView.h"

#include <QList>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class ZQScrollingTextView;
class ZQSpeaker;
class ZQSpeakerSource;
class ZQOtherMusicSourcesController;

// One tile.
class ZQOtherSourcesCollectionItem : public ZQCustomColorView
{
    Q_OBJECT
public:
    explicit ZQOtherSourcesCollectionItem(ZQOtherMusicSourcesController *owner, QWidget *parent = nullptr);

    std::shared_ptr<ZQSpeakerSource> speakerSource() const { return m_speakerSource.lock(); }
    // Fills the tile from the input, with `current` as the speaker's current input.
    void setRepresentedObject(const std::shared_ptr<ZQSpeakerSource> &source, const std::shared_ptr<ZQSpeakerSource> &current);
    // The status line a tile shows for `source` while the speaker's input is `current`.
    static QString statusFor(const std::shared_ptr<ZQSpeakerSource> &source, const std::shared_ptr<ZQSpeakerSource> &current);
    void doubleClick();

    ZQScrollingTextView *deviceNameTextView() const { return m_deviceName; }
    ZQScrollingTextView *deviceStatusTextView() const { return m_deviceStatus; }
    QLabel *deviceImageView() const { return m_deviceImage; }
    QString nameText() const { return m_nameText; }
    QString statusText() const { return m_statusText; }
    QString imageName() const { return m_imageName; }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    ZQOtherMusicSourcesController *m_owner;
    std::weak_ptr<ZQSpeakerSource> m_speakerSource;
    ZQScrollingTextView *m_deviceName = nullptr;
    ZQScrollingTextView *m_deviceStatus = nullptr;
    QLabel *m_deviceImage = nullptr;
    QString m_nameText;
    QString m_statusText;
    QString m_imageName;
};

class ZQOtherMusicSourcesController : public ZQShellComponent, public ZQOtherMusicSourcesRole
{
    Q_OBJECT
public:
    using SourcesProvider = std::function<QList<std::shared_ptr<ZQSpeakerSource>>()>;

    // The inputs come from `provider` (the inputs-list manager of the process when none).
    explicit ZQOtherMusicSourcesController(SourcesProvider provider = nullptr, QObject *parent = nullptr);

    void loadContent() override;
    void didDoubleClickOtherSourceItem(ZQOtherSourcesCollectionItem *item);
    void changeSpeakerOtherSource(const std::shared_ptr<ZQSpeakerSource> &source);

    QWidget *responderView() const;
    const QList<std::shared_ptr<ZQSpeakerSource>> &sourceArray() const { return m_sourceArray; }
    QList<ZQOtherSourcesCollectionItem *> tiles() const;

private:
    std::shared_ptr<ZQSpeaker> selectedSpeaker() const;

    SourcesProvider m_provider;
    QListWidget *m_collectionView = nullptr;
    QList<std::shared_ptr<ZQSpeakerSource>> m_sourceArray;
};
