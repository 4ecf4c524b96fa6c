/*
 * Shows the speakers as a row of buttons, with a More button whose menu lists the entries that are
 * not in the row. update() takes the visible entries from the delegate, reuses or makes a button
 * for each, and hands the row to setSpeakerButtons(), which retires what is left over and has the
 * rest placed and marked. Whether More appears depends on m_isMoreSpeakers, so
 * makeMoreButtonForSpeaker() has to run before update(). m_speakerButtons holds the row in order
 * with More at the end, which lets positions among the speaker buttons serve as indexes into it.
 * Clicks and menu choices go to the delegate, while a drag also changes the order in the speakers
 * manager.
 */
#include "ui/speakers/ZQSpeakerTabPanel.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "platform/Dispatch.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQCustomColorView.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// An empty string stands for any missing link in the chain; placeSpeakerButtons() relies on that
// to tell "no address" from a match.
QString ipOf(const std::shared_ptr<ZQMixedSpeakerListItem> &item)
{
    const auto speaker = item ? item->speaker() : nullptr;
    const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
    return info ? info->ip() : QString();
}

// The item the More menu and the hover card judge an entry's play state by.
std::shared_ptr<ZQMusicItem> playingItemOf(const std::shared_ptr<ZQMixedSpeakerListItem> &item)
{
    const auto speaker = item ? item->speaker() : nullptr;
    if (!speaker)
        return nullptr;
    // A group's main speaker comes first, but only if it has a music item; otherwise the search
    // goes on with the entry's own speaker.
    if (const auto group = item->group())
        if (const auto main = group->mainSpeaker())
            if (const auto music = main->musicItem())
                return music;
    // A mixed item that exists settles the result, even when its music item is null; the speaker's
    // own item is not consulted then.
    if (const auto mixed = speaker->mixedMusicItem())
        return mixed->musicItem();
    return speaker->musicItem();
}

// The registry installed as the directory is the one the rest of the views read.
ZQSpeakersManager &installedSpeakers()
{
    // The cast gives null both when no directory is installed and when it is of another type; the
    // shared instance serves in either case.
    if (auto *installed = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared()))
        return *installed;
    return ZQSpeakersManager::sharedInstance();
}

} // namespace

ZQSpeakerTabPanel::ZQSpeakerTabPanel() : ZQSpeakerTabPanel(installedSpeakers()) {}

ZQSpeakerTabPanel::ZQSpeakerTabPanel(ZQSpeakersManager &speakers) : m_speakers(speakers)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("ZQSpeakerTabPanel"));
    panel->resize(800, ZQCustomSpeakerButton::kHeight);
    m_scrollView = new QScrollArea(panel);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No background of its own.
    m_scrollView->setAutoFillBackground(false);
    m_scrollView->viewport()->setAutoFillBackground(false);
    m_clipView = new QWidget;
    m_clipView->setObjectName(QStringLiteral("clipView"));
    m_clipView->setAutoFillBackground(false);
    m_scrollView->setWidget(m_clipView);
    // The scroll area now keeps the clip view at least as large as its viewport, so the More
    // button placed at the panel's right edge lies inside it.
    m_scrollView->setWidgetResizable(true);
    // Created after the scroll area and therefore stacked above it: a cover over the whole row
    // that starts out letting the mouse through.
    m_disablerView = new ZQUserInteractionDisabledView(panel);
    m_disablerView->setObjectName(QStringLiteral("disablerView"));
    m_disablerView->setPassMouseEvents(true);
    m_disablerView->setBackgroundColor(Qt::transparent);
    // Installed once the scroll area and the cover exist, because eventFilter() uses both without
    // a check.
    panel->installEventFilter(this);
    setView(panel);

    // The handler captures a bare this, so the token must not outlive the panel; the destructor
    // resets it first.
    m_groupNameToken = qm::NotificationCenter::defaultCenter().addObserver(
        QString(kUICGroupNameButtonUpdateNotification), nullptr, &qm::mainQueue(),
        [this](const qm::Notification &) { update(); });
}

ZQSpeakerTabPanel::~ZQSpeakerTabPanel()
{
    m_groupNameToken.reset();
    // The view may already be gone; if it still exists it must stop calling this filter.
    if (view())
        view()->removeEventFilter(this);
    // The menu is created without a parent, so nothing else in this class would delete it. A null
    // pointer is harmless here.
    delete m_moreMenu.data();
}

bool ZQSpeakerTabPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::Resize) {
        // The children are placed in the panel's own coordinates, so the rectangle starts at 0, 0
        // and not at the panel's position in its window.
        const QRect inside(QPoint(0, 0), view()->size());
        m_scrollView->setGeometry(inside);
        m_disablerView->setGeometry(inside);
        // Keeps the cover on top, where it can hold back clicks while the panel is disabled.
        m_disablerView->raise();
        // The bar reloads on it: a wider or narrower panel shows more or fewer buttons.
        qm::NotificationCenter::defaultCenter().post(QString(kSpeakerbarSizeChanged));
    }
    // The resize is observed, not consumed: it goes on to the base class like any other event.
    return ZQShellComponent::eventFilter(watched, event);
}

int ZQSpeakerTabPanel::widthOf(const std::shared_ptr<ZQMixedSpeakerListItem> &item)
{
    // A null entry counts as a single speaker.
    return item && item->group() ? ZQCustomSpeakerButton::kGroupWidth : ZQCustomSpeakerButton::kSpeakerWidth;
}

int ZQSpeakerTabPanel::panelWidth() const
{
    return view() ? view()->width() : 0;
}

void ZQSpeakerTabPanel::setDisabled(bool disabled)
{
    // The cover stays in place either way; disabling just makes it keep the mouse events that it
    // otherwise passes on.
    m_disablerView->setPassMouseEvents(!disabled);
}

bool ZQSpeakerTabPanel::makeMoreButtonForSpeaker(const QList<std::shared_ptr<ZQMixedSpeakerListItem>> &entries)
{
    int sum = 0;
    for (const auto &entry : entries)
        sum += widthOf(entry);
    // An exact fit needs no More button: on a panel 800 wide, widths adding up to 800 give false
    // and 801 gives true. The result is stored because update() reads it later.
    m_isMoreSpeakers = sum > panelWidth();
    return m_isMoreSpeakers;
}

int ZQSpeakerTabPanel::getCountofVisibleSpeakersForPanel()
{
    const ZQSpeakerItemList items = m_speakers.speakerItemsList().value_or(ZQSpeakerItemList());
    int sum = 0;
    int count = 0;
    for (const auto &item : items) {
        sum += widthOf(item);
        // Counting ends at the first entry that does not fit, even if a later, narrower one would.
        // Example: a panel of 500 with widths 200, 200, 200 gives sums 200, 400, 600 and a count
        // of 2.
        if (sum > panelWidth())
            break;
        ++count;
    }
    return count;
}

QList<ZQCustomSpeakerButton *> ZQSpeakerTabPanel::buttons() const
{
    QList<ZQCustomSpeakerButton *> result;
    // The cast skips the More button as well as widgets already deleted, whose QPointer is null.
    for (const auto &widget : m_speakerButtons)
        if (auto *button = qobject_cast<ZQCustomSpeakerButton *>(widget.data()))
            result.append(button);
    return result;
}

QPushButton *ZQSpeakerTabPanel::moreButton() const
{
    // Relies on More being the one plain QPushButton in the row.
    for (const auto &widget : m_speakerButtons)
        if (auto *button = qobject_cast<QPushButton *>(widget.data()))
            return button;
    return nullptr;
}

void ZQSpeakerTabPanel::update()
{
    // Done before the row is rebuilt, as some of these buttons may be retired below while their
    // tip is open.
    for (ZQCustomSpeakerButton *button : buttons())
        button->closeTipPopover(false);
    QList<QPointer<QWidget>> row;
    QList<std::shared_ptr<ZQMixedSpeakerListItem>> visible = m_delegate ? m_delegate->visibleSpeakers()
                                                                        : QList<std::shared_ptr<ZQMixedSpeakerListItem>>();
    // The row follows the bar's order, the speakers manager's, which a swap in the row changes
    // too: kept in arrival order instead, the buttons came in another order at every start. A
    // button whose entry is still shown is kept.
    QList<ZQCustomSpeakerButton *> old = buttons();
    for (const auto &entry : visible) {
        ZQCustomSpeakerButton *button = nullptr;
        for (qsizetype i = 0; i < old.size(); ++i) {
            // Entries are compared by pointer, so an equal entry held in a new object gets a new
            // button. takeAt() removes the match from the candidates, so one button cannot be used
            // for two entries.
            if (old.at(i)->speakerItem() == entry) {
                button = old.takeAt(i);
                button->setSpeakerItem(entry);
                break;
            }
        }
        if (!button)
            button = makeSpeakerButtonForSpeaker(entry);
        // The position is the index in the new row, so kept buttons are renumbered too.
        button->setPosition(row.size());
        row.append(button);
    }
    // More is made anew on each update; the previous one is not in this row, so
    // setSpeakerButtons() deletes it.
    if (m_isMoreSpeakers)
        row.append(addMoreButtonToPanel());
    setSpeakerButtons(row);
}

ZQCustomSpeakerButton *ZQSpeakerTabPanel::makeSpeakerButtonForSpeaker(const std::shared_ptr<ZQMixedSpeakerListItem> &item)
{
    // Made without a parent; placeSpeakerButtons() puts it into the clip view and shows it.
    auto *button = new ZQCustomSpeakerButton(QRect(0, 0, widthOf(item), ZQCustomSpeakerButton::kHeight));
    button->setTitle(ZQCustomSpeakerButton::getSpeakerName(item));
    button->setDelegate(this);
    button->setSpeakerItem(item);
    button->setSpeakerIp(ipOf(item));
    // Provisional: it counts the old row, and update() sets the final position right after this
    // call.
    button->setPosition(m_speakerButtons.size());
    return button;
}

QPushButton *ZQSpeakerTabPanel::addMoreButtonToPanel()
{
    auto *more = new QPushButton(m_clipView);
    more->setObjectName(QStringLiteral("moreButton"));
    more->setGeometry(0, 0, kMoreButtonWidth, kMoreButtonHeight);
    // Checkable, so that the button can switch between the Off and On pictures added to its icon
    // below.
    more->setCheckable(true);
    more->setFlat(true);
    more->setAutoFillBackground(true);
    more->setText(QStringLiteral("More"));
    more->setFont(qm::ui::regularGuiFont(14));
    more->setLayoutDirection(Qt::RightToLeft); // the image right of the title
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("speaker_ic_more_d"))), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("speaker_ic_more_s"))), QIcon::Normal, QIcon::On);
    more->setIcon(icon);
    QPalette palette = more->palette();
    palette.setColor(QPalette::Button, qm::ui::darkListColor());
    palette.setColor(QPalette::Window, qm::ui::darkListColor());
    palette.setColor(QPalette::ButtonText, Qt::white);
    more->setPalette(palette);
    more->setStyleSheet(QStringLiteral("QPushButton { background: rgb(33, 34, 35); color: white; border: none; }"));
    connect(more, &QPushButton::clicked, this, &ZQSpeakerTabPanel::onMoreButton);
    more->show();
    return more;
}

void ZQSpeakerTabPanel::setSpeakerButtons(const QList<QPointer<QWidget>> &buttons)
{
    for (const auto &old : m_speakerButtons)
        if (old && !buttons.contains(old))
            old->deleteLater();
    // Retired buttons exist until that deletion happens, and without this they would remain
    // visible among the new ones.
    for (QWidget *child : m_clipView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!buttons.contains(QPointer<QWidget>(child)))
            child->hide();
    // Stored before placing, since placeSpeakerButtons() works on the member.
    m_speakerButtons = buttons;
    placeSpeakerButtons();
}

void ZQSpeakerTabPanel::placeSpeakerButtons()
{
    // The delegate's selection takes precedence; the manager's is used when there is no delegate
    // or it has none.
    std::shared_ptr<ZQMixedSpeakerListItem> selected = m_delegate ? m_delegate->selectedSpeaker() : nullptr;
    if (!selected)
        selected = m_speakers.currentSelectedSpeaker();
    const QString selectedIp = ipOf(selected);
    int edge = 0;
    bool anySelected = false;
    for (const auto &widget : m_speakerButtons) {
        if (!widget)
            continue;
        if (auto *button = qobject_cast<ZQCustomSpeakerButton *>(widget.data())) {
            // edge is the right end of the previous button. Example: with a gap of 2 and widths
            // 100 and 150 the buttons start at 2 and 104, and edge runs 0, 102, 254.
            button->move(edge + kButtonGap, button->y());
            edge = edge + button->width() + kButtonGap;
            // Selection goes by address. Without the empty check, a selected speaker without an
            // address would match each button that lacks one too.
            const bool isSelected = !selectedIp.isEmpty() && selectedIp == button->speakerIp();
            button->setSelected(isSelected);
            anySelected = anySelected || isSelected;
        } else {
            // The More button is fixed to the panel's right edge, however far the speaker buttons
            // reach.
            widget->move(panelWidth() - widget->width() - kMoreButtonRightMargin, widget->y());
        }
        widget->setParent(m_clipView);
        // Needed after setParent(), since a widget moved to a new parent is hidden until shown
        // again.
        widget->show();
    }
    // With no match the first speaker button is marked, so the row does not appear without a
    // selection. The cast excludes a row that consists of the More button alone.
    if (!anySelected && !m_speakerButtons.isEmpty())
        if (auto *first = qobject_cast<ZQCustomSpeakerButton *>(m_speakerButtons.first().data()))
            first->setSelected(true);
}

QPoint ZQSpeakerTabPanel::moreMenuPoint() const
{
    QWidget *window = view() ? view()->window() : nullptr;
    if (!window)
        return QPoint();
    // On the screen, from the window's frame: x + width - 328, y + height - 80.
    const qm::ui::BottomLeft screen = qm::ui::BottomLeft::screen();
    // In bottom-left coordinates y grows upwards, so y + height is the frame's top edge and the
    // subtraction goes down from it. Example: a frame at x 100 and 1000 wide puts the menu at x =
    // 100 + 1000 - 328 = 772, 80 points below the top.
    const QRectF frame = screen.fromQt(QRectF(window->frameGeometry()));
    return screen.toQt({frame.x() + frame.width() - kMoreMenuFromRight, frame.y() + frame.height() - kMoreMenuFromTop});
}

void ZQSpeakerTabPanel::onMoreButton()
{
    // popup() returns at once, so the menu has to live on after this method; it is kept until the
    // next press or the destructor.
    delete m_moreMenu.data();
    m_moreMenu = getHiddenItems();
    m_moreMenu->popup(moreMenuPoint());
}

QMenu *ZQSpeakerTabPanel::getHiddenItems()
{
    auto *menu = new QMenu(QStringLiteral("Contextual Menu"));
    const ZQSpeakerItemList items = m_speakers.speakerItemsList().value_or(ZQSpeakerItemList());
    const auto visible = m_delegate ? m_delegate->visibleSpeakers() : QList<std::shared_ptr<ZQMixedSpeakerListItem>>();
    for (int i = 0; i < items.size(); ++i) {
        const auto &entry = items.at(i);
        // Whatever the delegate shows is left out, so row and menu together cover the whole list.
        // Without a delegate the menu lists every entry.
        if (visible.contains(entry))
            continue;
        QString title = ZQCustomSpeakerButton::getSpeakerName(entry);
        // A menu title reads "&" as a mnemonic marker: doubled, it shows as itself.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto *item = new ZQSpeakerMoreMenuItem(title, menu);
        // The tag is the index in the manager's full list, not the place in the menu: with six
        // entries and the first three visible, the tags are 3, 4 and 5.
        item->setTag(i);
        item->setData(i);
        item->setSpeakerItem(entry);
        const auto music = playingItemOf(entry);
        if (music && (music->playbackStatus() == 0 || music->playbackStatus() == 1))
            item->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("icon_equalizer")))));
        // The item belongs to the menu, and its connection ends when it is deleted, so the
        // captured pointer is valid whenever the lambda runs.
        connect(item, &QAction::triggered, this, [this, item] { speakerItemSelected(item); });
        menu->addAction(item);
    }
    return menu;
}

void ZQSpeakerTabPanel::speakerItemSelected(ZQSpeakerMoreMenuItem *item)
{
    // The final true sets a menu choice apart from a click in the row, which passes index 0 and
    // false.
    if (m_delegate && item)
        m_delegate->speakerTabPanel(this, item->tag(), ipOf(item->speakerItem()), true);
}

void ZQSpeakerTabPanel::speakerButtonEvent(QMouseEvent *event, ZQCustomSpeakerButton *button)
{
    // Acts on the release of the left button; presses, moves and other buttons pass without
    // effect.
    if (!event || event->type() != QEvent::MouseButtonRelease || event->button() != Qt::LeftButton || !button)
        return;
    button->setSelected(true);
    if (m_delegate)
        m_delegate->speakerTabPanel(this, 0, button->speakerIp(), false);
    // The row is read after the delegate call, which may have rebuilt it, so the buttons now shown
    // are the ones unmarked. The clicked button is still valid then, as retired buttons are
    // deleted later.
    for (ZQCustomSpeakerButton *other : buttons())
        if (other != button)
            other->setSelected(false);
}

void ZQSpeakerTabPanel::viewWithIndex(qint64 dragged, qint64 target)
{
    // The payload came through a drag: both ends must name speaker buttons of this row.
    const QList<ZQCustomSpeakerButton *> row = buttons();
    // Rejects negative indexes and the More button's place too, because the count covers speaker
    // buttons alone.
    if (dragged < 0 || target < 0 || dragged >= row.size() || target >= row.size())
        return;
    // The full row is copied, More included, because setSpeakerButtons() would delete a widget
    // missing from it.
    QList<QPointer<QWidget>> copy = m_speakerButtons;
    copy.swapItemsAt(dragged, target);
    if (auto *a = qobject_cast<ZQCustomSpeakerButton *>(copy.at(dragged).data()))
        a->setPosition(dragged);
    if (auto *b = qobject_cast<ZQCustomSpeakerButton *>(copy.at(target).data()))
        b->setPosition(target);
    // The local row still has the order from before the swap, so the indexes used after this call
    // name the two entries that were exchanged.
    setSpeakerButtons(copy);
    // The user's order is the speakers manager's, which the next start shows again.
    m_speakers.swapItems(row.at(dragged)->speakerItem(), row.at(target)->speakerItem());
}
