#pragma once
// The preset and favourite station grids: station tiles with a preset number (state 0) or a
// check box (state 1), one playing tile, ticked indexes kept across content changes, and arrow-key
// moves that tell the owner when they run against the grid's edge.

#include "ui/widgets/ZQCustomCollectionView.h"

class ZQTuneInFavoritesCollectionView;

// What the radio grid's owner must answer besides the grid operations.
class ZQTuneInFavoritesCollectionViewDelegate : public ZQCustomCollectionViewDelegate
{
public:
    virtual void zqCollectionViewDidMoveToItemIndex(ZQCustomCollectionView *view, qsizetype index) = 0;
    virtual void zqCollectionViewDidReachEndWithDirection(ZQCustomCollectionView *view, int direction) = 0;
};

class ZQTuneInCollectionItem : public ZQCustomCollectionItem
{
public:
    static constexpr int kWidth = 110;
    static constexpr int kHeight = 148;

    ZQTuneInCollectionItem();
    QSize viewSize() const override { return QSize(kWidth, kHeight); }

    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    int32_t state() const { return m_state; }
    void setState(int32_t state);
    // The check box's action.
    void checkItem();

    ZQTileText &stationTextView() { return m_station; }
    ZQTileText &descriptionTextView() { return m_description; }
    QString presetLabel() const { return m_presetLabel; }
    void setPresetLabel(const QString &label);
    bool isPresetLabelHidden() const { return m_presetHidden; }
    bool isCheckboxHidden() const { return m_checkboxHidden; }
    // Where the check box sits in the tile.
    static QRect checkboxFrame();

    void mouseEntered() override;
    void mouseExited() override;
    void startTextAnimation() override;
    void stopTextAnimation() override;
    bool mousePressedAt(const QPoint &point) override;
    void paint(QPainter &painter, const QRect &frame) override;
    std::vector<std::pair<ZQTileText *, QRect>> textFrames() override;

private:
    void setTextColors(const QColor &text, const QColor &highlight);
    bool m_checked = false;
    int32_t m_state = 0;
    ZQTileText m_station;
    ZQTileText m_description;
    QString m_presetLabel;
    bool m_presetHidden = false;
    bool m_checkboxHidden = true;
};

class ZQTuneInFavoritesCollectionView : public ZQCustomCollectionView
{
    Q_OBJECT
public:
    explicit ZQTuneInFavoritesCollectionView(QWidget *parent = nullptr);
    void setPresetItemPrototype();

    ZQIndexSet checkedIndexes() const { return m_innerCheckedIndexes; }
    void setCheckedIndexes(const ZQIndexSet &indexes);
    const ZQIndexSet &innerCheckedIndexes() const { return m_innerCheckedIndexes; }
    void setInnerCheckedIndexes(const ZQIndexSet &indexes) { m_innerCheckedIndexes = indexes; }

    qsizetype playingItemIndex() const { return m_playingItemIndex; }
    void setPlayingItemIndex(qsizetype index);
    // Set before the content: each new tile takes it.
    int32_t itemsState() const { return m_itemsState; }
    void setItemsState(int32_t state) { m_itemsState = state; }

    using ZQCollectionItemDelegate::selectItem;
    void selectItem();
    void checkItem(ZQCustomCollectionItem *item) override;
    void moveLeft() override { moveToEndWithDirection(ZQDirectionLeft); }
    void moveUp() override { moveToEndWithDirection(ZQDirectionUp); }
    void moveRight() override { moveToEndWithDirection(ZQDirectionRight); }
    void moveDown() override { moveToEndWithDirection(ZQDirectionDown); }
    void moveToEndWithDirection(int direction);

protected:
    std::shared_ptr<ZQCustomCollectionItem> newItemForRepresentedObject(const std::shared_ptr<ZQMusicItem> &item) override;

private:
    int32_t m_itemsState = 0;
    qsizetype m_playingItemIndex = kZQNotFound;
    ZQIndexSet m_innerCheckedIndexes;
};
