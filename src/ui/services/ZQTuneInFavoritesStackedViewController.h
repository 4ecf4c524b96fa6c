#pragma once
// The favourites tab of the internet-radio browsers: it holds the presets and favourites page,
// asks the speaker for the lists each time the tab is shown, keeps the bar's Delete button shown
// while favourites are ticked, and confirms and sends their removal. The page changes only when
// the speaker's next list arrives; until then the busy overlay covers the tab.
// TuneIn's is the first of its two tabs ("Following"); iHeartRadio's the second
// ("COM_SID_FAVORITES"). Main thread only.

#include "ui/services/ZQStackedViewController.h"
#include "ui/services/ZQTuneInFavoritesItemViewController.h"

#include <QPointer>

#include <memory>

#include <QMessageBox>

class ZQTuneInFavoritesStackedViewController : public ZQStackedViewController,
                                               public ZQPageSpeakerUpdating,
                                               public ZQFavoritesStackActions
{
    Q_OBJECT
public:
    explicit ZQTuneInFavoritesStackedViewController(QObject *parent = nullptr);

    std::shared_ptr<ZQTuneInFavoritesItemViewController> favoritesItemViewController() const { return m_favoritesItemViewController; }
    // The tab's title.
    QString title() const { return m_title; }

    void didSelectItemViewController() override;
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    unsigned deleteButtonState() override;
    void didClickDelete() override;
    void showDeleteAlertWithItems(const ZQMusicItemList &items) override;
    void deletePresets(const ZQMusicItemList &items);
    // The confirmation shown last (until it ends), for checks; its property "iconName" names the
    // image it shows when that is not the station's own.
    QMessageBox *lastDeleteAlert() const { return m_lastAlert; }

protected:
    void loadView() override;
    ZQControlPanelViewController::Buttons controlPanelButtons() const override;
    virtual std::shared_ptr<ZQTuneInFavoritesItemViewController> makeFavoritesPage() const;
    // The list request of the tab.
    virtual void requestLists();

private:
    std::shared_ptr<ZQTuneInFavoritesItemViewController> m_favoritesItemViewController;
    QPointer<QMessageBox> m_lastAlert;

protected:
    QString m_title;
};

class ZQiHeartRadioFavoritesStackedViewController : public ZQTuneInFavoritesStackedViewController
{
    Q_OBJECT
public:
    explicit ZQiHeartRadioFavoritesStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQTuneInFavoritesItemViewController> makeFavoritesPage() const override;
    void requestLists() override;
};
