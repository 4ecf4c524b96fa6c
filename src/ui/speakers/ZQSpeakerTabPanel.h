#pragma once
// The row of speaker buttons in the speaker bar: one button per entry the bar chooses to show
// (170 points for a speaker, 340 for a group, 1 point apart), and a More button at the right end
// whose menu lists the entries left out. A released button or a More-menu choice goes to the
// delegate (the speaker bar); dropping a button on another swaps the two in the row and in the
// speakers manager's list, whose order the row follows.
//
// The shell makes it by the name ZQShellClassNames::kSpeakerTabPanel. Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/speakers/ZQCustomSpeakerButton.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QScrollArea;
class ZQSpeakersManager;
class ZQUserInteractionDisabledView;

// A More-menu entry: carries the entry it stands for.
class ZQSpeakerMoreMenuItem : public QAction
{
    Q_OBJECT
public:
    using QAction::QAction;
    std::shared_ptr<ZQMixedSpeakerListItem> speakerItem() const { return m_speakerItem; }
    void setSpeakerItem(std::shared_ptr<ZQMixedSpeakerListItem> item) { m_speakerItem = std::move(item); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

private:
    std::shared_ptr<ZQMixedSpeakerListItem> m_speakerItem;
    int m_tag = 0;
};

class ZQSpeakerTabPanel : public ZQShellComponent, public ZQSpeakerTabPanelRole, public ZQCustomSpeakerButtonDelegate
{
    Q_OBJECT
public:
    static constexpr int kMoreButtonWidth = 76;
    static constexpr int kMoreButtonHeight = 44;
    static constexpr int kButtonGap = 1;
    static constexpr int kMoreButtonRightMargin = 10;
    // Where the More menu opens: this far left of the main window's right edge, below its top.
    static constexpr int kMoreMenuFromRight = 328;
    static constexpr int kMoreMenuFromTop = 80;

    // `speakers` outlives the panel.
    explicit ZQSpeakerTabPanel(ZQSpeakersManager &speakers);
    ZQSpeakerTabPanel();
    ~ZQSpeakerTabPanel() override;

    // ---- ZQSpeakerTabPanelRole
    void setDelegate(ZQSpeakerTabPanelDelegate *delegate) override { m_delegate = delegate; }
    void update() override;
    void setDisabled(bool disabled) override;
    bool makeMoreButtonForSpeaker(const QList<std::shared_ptr<ZQMixedSpeakerListItem>> &entries) override;
    int getCountofVisibleSpeakersForPanel() override;

    ZQSpeakerTabPanelDelegate *delegate() const { return m_delegate; }
    bool isMoreSpeakers() const { return m_isMoreSpeakers; }
    // The row, left to right; the More button (a QPushButton) last when there is one.
    const QList<QPointer<QWidget>> &speakerButtons() const { return m_speakerButtons; }
    QList<ZQCustomSpeakerButton *> buttons() const;
    QPushButton *moreButton() const;

    ZQCustomSpeakerButton *makeSpeakerButtonForSpeaker(const std::shared_ptr<ZQMixedSpeakerListItem> &item);
    QPushButton *addMoreButtonToPanel();
    void setSpeakerButtons(const QList<QPointer<QWidget>> &buttons);
    void placeSpeakerButtons();

    // ---- More menu
    void onMoreButton();
    // A new menu of the entries not shown (the caller owns it).
    QMenu *getHiddenItems();
    void speakerItemSelected(ZQSpeakerMoreMenuItem *item);
    // The screen point the menu opens at.
    QPoint moreMenuPoint() const;

    // ---- ZQCustomSpeakerButtonDelegate
    void speakerButtonEvent(QMouseEvent *event, ZQCustomSpeakerButton *button) override;
    void viewWithIndex(qint64 dragged, qint64 target) override;

    QWidget *clipView() const { return m_clipView; }
    ZQUserInteractionDisabledView *disablerView() const { return m_disablerView; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static int widthOf(const std::shared_ptr<ZQMixedSpeakerListItem> &item);
    int panelWidth() const;

    ZQSpeakersManager &m_speakers;
    ZQSpeakerTabPanelDelegate *m_delegate = nullptr;
    QScrollArea *m_scrollView = nullptr;
    QWidget *m_clipView = nullptr;
    ZQUserInteractionDisabledView *m_disablerView = nullptr;
    QList<QPointer<QWidget>> m_speakerButtons;
    bool m_isMoreSpeakers = false;
    QPointer<QMenu> m_moreMenu;
    qm::ObserverToken m_groupNameToken;
};
