#pragma once
// The 8tracks track table, in one of two modes fixed by its interface file. Buy mode (the user's
// favourite tracks, "ZQ8TracksBuyTrackItemViewController"): a check-box column, a painted Buy
// button per row with a store link, which opens the link in the browser (entities decoded; only
// http and https), no context-menu entries, and Delete, which removes the checked tracks from the
// favourites after a confirmation. Plain mode ("ZQ8TracksTrackItemViewController"): the track
// table with "Play" in the context menu and no check-box column. Both modes offer Like for the
// playing track. A row with a store link cannot be selected by clicking it (its box still
// checks). Main thread only.

#include "ui/platform/ModalRunner.h"
#include "ui/services/tracks/ZQCPMTracksItemViewController.h"

#include <memory>

class QPushButton;
class ZQMiniPopupController;
class ZQ8tracksCPMSource;

inline constexpr char kZQ8TracksBuyTrackItemViewControllerNibName[] = "ZQ8TracksBuyTrackItemViewController";
inline constexpr char kZQ8TracksTrackItemViewControllerNibName[] = "ZQ8TracksTrackItemViewController";

class ZQ8TracksTracksItemViewController : public ZQCPMTracksItemViewController
{
    Q_OBJECT
public:
    explicit ZQ8TracksTracksItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    // Closes a confirmation still open.
    ~ZQ8TracksTracksItemViewController() override;

    // Buy mode: the interface file is the buy file (the file is fixed before the view loads).
    bool buyFlag() const;
    bool hasAlbumHeader() const override { return true; }
    QString menuKey() const override;
    bool usesCheckboxColumn() const override { return buyFlag(); }

    // Plays the selected row's item alone: a create-station entry as a new station, else the track.
    void menuPlay() override;
    // Likes the playing track, when a row with a music item is selected.
    void addLike();
    // Opens the store link of table row `row`.
    void onBuyButtonClicked(int row);
    // The store address of an item's link: entities decoded; invalid when it is no http or https address.
    static QUrl buyUrl(const QString &link);

    void onDeleteButtonClicked();
    void drawDeleteMiniPopup(QWidget *upper, QWidget *lower, const QString &title);
    void deleteFavoriteYesClicked();
    void deleteFavoriteNoClicked();

    bool refusesRow(int row) const override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int index) override;
    std::optional<QVariant> tableViewObjectValue(ZQSectionedTableView *table, const ZQTableColumn *column,
                                                 int index) override;

    QPushButton *likeButton() const { return m_likeButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QWidget *deleteFavoriteUpperView() const { return m_deleteFavoriteUpperView; }
    QWidget *deleteFavoriteDownView() const { return m_deleteFavoriteDownView; }
    QPushButton *deleteFavoriteYesButton() const { return m_deleteFavoriteYesButton; }
    QPushButton *deleteFavoriteNoButton() const { return m_deleteFavoriteNoButton; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }

protected:
    ZQCustomMenuTableView *makeContentTable() override;
    QWidget *makeActionBar() override;

private:
    std::shared_ptr<ZQ8tracksCPMSource> eightTracksSource();
    void closeDeletePopup();

    QPointer<QPushButton> m_likeButton;
    QPointer<QPushButton> m_deleteButton;
    QPointer<QWidget> m_deleteFavoriteUpperView;
    QPointer<QWidget> m_deleteFavoriteDownView;
    QPointer<QLabel> m_deleteConfirmationText;
    QPointer<QPushButton> m_deleteFavoriteYesButton;
    QPointer<QPushButton> m_deleteFavoriteNoButton;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_popupSession = 0;
};
