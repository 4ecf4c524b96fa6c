#pragma once
// A two-key browse: the library's songs narrowed by two categories at once, each chosen on a
// wheel picker (artist and year, or genre and year). The library root makes two such stacks and
// keeps them; no tab shows them. Both pickers on "All" list every song; one picker set lists that
// category's songs; both set list the songs under both. Main thread only.

#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/widgets/ZQSpinnerPicker.h"

// One picker page: the wheel of one category ("artist", "genre" or "year").
class ZQMyMacMultiContentItemViewController : public ZQSpinnerPickerController
{
    Q_OBJECT
public:
    explicit ZQMyMacMultiContentItemViewController(QObject *parent = nullptr);

    QString contentKey() const { return m_contentKey; }
    void setContentKey(const QString &key) { m_contentKey = key; }

    // Fills the wheel with every entry of the category; any other key leaves it unchanged.
    void didSelectItemViewController();
    // The content identifier under the wheel's centre; empty on "All" or a blank row.
    QString multiContentID() const;
    // The songs of the chosen entry; none for an unknown key or no entry.
    ZQMusicItemList multiContentSongs() const;

private:
    QString m_contentKey;
};

// The songs page: the Songs tab's table, listing what its stack computed.
class ZQMyMacMultiContentSongsViewController : public ZQMyMacSongsItemViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacMultiContentSongsViewController(QObject *parent = nullptr);
    // The stack sets the songs: the page lists nothing of its own.
    void didSelectItemViewController() override {}
    void loadNextMusicList() override {}
    // The two wheels shown above the songs (not owned); set before the view loads.
    void setPickerViews(QWidget *first, QWidget *second);

protected:
    QWidget *loadTopBarView() override;

private:
    QPointer<QWidget> m_first;
    QPointer<QWidget> m_second;
};

class ZQMyMacMultiContentStackedViewController : public ZQLocalSourceStackedViewController,
                                                 public ZQSpinnerPickerControllerDelegate
{
    Q_OBJECT
public:
    ZQMyMacMultiContentStackedViewController(const QString &firstKey, const QString &secondKey, const QString &title,
                                             QObject *parent = nullptr);
    ~ZQMyMacMultiContentStackedViewController() override;

    QString firstMultiContentKey() const { return m_firstKey; }
    QString secondMultiContentKey() const { return m_secondKey; }
    ZQMyMacMultiContentItemViewController *firstMultiContentViewController() const { return m_first.get(); }
    ZQMyMacMultiContentItemViewController *secondMultiContentViewController() const { return m_second.get(); }
    std::shared_ptr<ZQMyMacMultiContentSongsViewController> multiContentSongsViewController() const { return m_songs; }

    QVariantList contentItems() const override;
    QWidget *responderView() const override;
    // The pickers fill, then the songs are recomputed.
    void didSelectItemViewController() override;
    void spinnerPickerController(ZQSpinnerPickerController *controller, const std::shared_ptr<ZQMusicItem> &item) override;
    void spinnerPickerControllerDidSelectAll(ZQSpinnerPickerController *controller) override;
    void updateMultiContent();

protected:
    void loadView() override;

private:
    QString m_firstKey;
    QString m_secondKey;
    std::unique_ptr<ZQMyMacMultiContentItemViewController> m_first;
    std::unique_ptr<ZQMyMacMultiContentItemViewController> m_second;
    std::shared_ptr<ZQMyMacMultiContentSongsViewController> m_songs;
};

// The two stacks the library root keeps, by class name (artist and year, genre and year).
class ZQMyMacArtistYearsStackedViewController : public ZQMyMacMultiContentStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacArtistYearsStackedViewController(QObject *parent = nullptr);
};

class ZQMyMacGenreYearsStackedViewController : public ZQMyMacMultiContentStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacGenreYearsStackedViewController(QObject *parent = nullptr);
};
