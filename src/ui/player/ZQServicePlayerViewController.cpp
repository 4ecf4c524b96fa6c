/*
 * Turns the player's button presses into requests to a service's source and shows the state of
 * incoming items on the buttons. The options given at construction decide which presses act, where
 * the source comes from and when the clock stops. Repeat and shuffle derive the next mode from the
 * current item, tell the delegate, then send it to the source. An item update runs the base first,
 * then the clock, then showItemFlags(), which subclasses override for their own buttons. Those
 * buttons join the more menu through addMoreButton().
 */
#include "ui/player/ZQServicePlayerViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <utility>

ZQServicePlayerViewController::ZQServicePlayerViewController(Options options) : m_options(std::move(options)) {}

ZQServicePlayerViewController::~ZQServicePlayerViewController() = default;

std::shared_ptr<ZQSpeaker> ZQServicePlayerViewController::selectedSpeaker()
{
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

// Unless the stored source is used, the lookup runs on each call, so the result follows the
// selected speaker. It is null without a speaker, a source set or a matching identifier.
std::shared_ptr<ZQSource> ZQServicePlayerViewController::currentSource() const
{
    if (m_options.usesStoredSource)
        return ZQDefaultPlayerViewController::currentSource();
    const auto speaker = selectedSpeaker();
    const auto sources = speaker ? speaker->cpmSources() : nullptr;
    return sources ? sources->sourceWithIdentifier(m_options.identifier) : nullptr;
}

std::shared_ptr<ZQCPMSource> ZQServicePlayerViewController::serviceSource() const
{
    return std::dynamic_pointer_cast<ZQCPMSource>(currentSource());
}

int ZQServicePlayerViewController::nextRepeatMode(int mode)
{
    // Off, all, one, off; random (3) and anything unknown go back to off.
    return mode == 0 || mode == 1 ? mode + 1 : 0;
}

int ZQServicePlayerViewController::nextShuffleMode(int mode)
{
    // Swaps 0 and 1: mode 0 gives |0 - 1| = 1 and mode 1 gives 0.
    return std::abs(mode - 1);
}

QString ZQServicePlayerViewController::playButtonActionName() const
{
    return kCPMSetPlaybackControl;
}

// Returns whether the block view was put up. Without a service source there is no request to wait
// for, so the view stays unblocked and the caller skips its send.
bool ZQServicePlayerViewController::blockForSend()
{
    if (!serviceSource())
        return false;
    resizeBlockViewAndAddItAsSubview();
    return true;
}

void ZQServicePlayerViewController::repeatBtnAction()
{
    if (!m_options.repeatActs)
        return;
    const bool sending = blockForSend();
    // A missing item counts as mode 0, so the first press then asks for 1. The mode is fixed
    // before the delegate runs, so delegate and source get the same value.
    const int mode = nextRepeatMode(m_currentMusicItem ? m_currentMusicItem->repeatMode() : 0);
    if (auto *delegate = playerDelegate())
        delegate->player(this, {{QLatin1String(kZQPlayerRepeatProperty), QVariant::fromValue(uint(mode))}});
    // The source is looked up afresh because the delegate has run since blockForSend() and the
    // selected speaker may differ by now.
    if (sending)
        if (const auto source = serviceSource())
            source->setNewRepeatMode(QString::number(mode));
}

void ZQServicePlayerViewController::shuffleBtnAction()
{
    if (!m_options.shuffleActs)
        return;
    const bool sending = blockForSend();
    const int mode = nextShuffleMode(m_currentMusicItem ? m_currentMusicItem->shuffleMode() : 0);
    if (auto *delegate = playerDelegate())
        delegate->player(this, {{QLatin1String(kZQPlayerShuffleProperty), QVariant::fromValue(uint(mode))}});
    if (sending)
        if (const auto source = serviceSource())
            source->setNewShuffleMode(QString::number(mode));
}

void ZQServicePlayerViewController::nextSongBtnAction()
{
    // With its own transport, a player that has no source does nothing; it does not fall back to
    // the default's skip.
    if (!m_options.ownTransport) {
        ZQDefaultPlayerViewController::nextSongBtnAction();
        return;
    }
    if (const auto source = serviceSource())
        source->skipCurrentTrack();
}

void ZQServicePlayerViewController::previousSongBtnAction()
{
    if (!m_options.ownTransport) {
        ZQDefaultPlayerViewController::previousSongBtnAction();
        return;
    }
    if (const auto source = serviceSource())
        source->setPreviousTrack();
}

void ZQServicePlayerViewController::doubleClickRow()
{
    // Without a table the row is -1, and rowItem() receives that value too, since the range check
    // comes after it.
    const int row = playlistTableView() ? playlistTableView()->correctedSelectedRow() : -1;
    const auto item = rowItem(row);
    if (!m_options.queuePlays || row < 0 || !item)
        return;
    if (const auto source = serviceSource())
        source->playCpPlaylistSelectedTrack(item);
}

void ZQServicePlayerViewController::moreBtnAction()
{
    if (moreOpensForItem())
        displayMoreBtnPopUp();
}

void ZQServicePlayerViewController::setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item || !isSetUp())
        return;
    // Stopped before the base update and started again after it, so the clock begins anew with the
    // item. Only playback status 0 or 1 restarts it.
    if (m_options.restartsClockOnItem)
        stopTimer();
    ZQDefaultPlayerViewController::setCurrentMusicItem(item);
    if (m_options.restartsClockOnItem) {
        // The clock's phase follows every item update.
        if (item->playbackStatus() == 0 || item->playbackStatus() == 1)
            startTimer();
        else
            stopTimer();
    }
    showItemFlags(item);
}

// Names the base class directly, so a cleanUp() in ZQDefaultPlayerViewController would be passed
// over.
void ZQServicePlayerViewController::cleanUp()
{
    // The base still sends a volume or mute the user set just before.
    ZQBasePlayerViewController::cleanUp();
    if (m_options.stopsClockOnCleanUp)
        stopTimer();
    closePopOver();
}

void ZQServicePlayerViewController::viewDidDisappear()
{
    if (m_options.closesTipOnDisappear)
        closeSliderPopUp();
}

void ZQServicePlayerViewController::showToast(const QString &text)
{
    QWidget *window = view() ? view()->window() : nullptr;
    auto *main = qobject_cast<ZQWindow *>(window);
    // The toast sits in the main window's content view if there is one, otherwise in the view's
    // top-level window. Without a view nothing is shown.
    QWidget *host = main && main->contentView() ? main->contentView() : window;
    if (host)
        ZQToastPopup::showToastPopupWithMessage(text, host);
}

bool ZQServicePlayerViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::Hide)
        viewDidDisappear();
    return ZQDefaultPlayerViewController::eventFilter(watched, event);
}

void ZQServicePlayerViewController::endMoreAction()
{
    closePopOver();
    if (moreBtn())
        moreBtn()->setChecked(false);
}

void ZQServicePlayerViewController::setMoreTitle(QPushButton *button, const QString &key)
{
    if (!button)
        return;
    const QString text = qm::localized(key);
    // The untranslated key stays on the button, because its text may be both translated and
    // shortened. The tooltip carries the full title.
    button->setProperty("titleKey", key);
    button->setToolTip(text);
    // Cut at the tail when it does not fit.
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, kMoreButtonWidth - 16));
}

void ZQServicePlayerViewController::setMoreToggle(QPushButton *button, bool on, const QString &key)
{
    if (!button)
        return;
    // setChecked() does not emit clicked, so showing an item's state here never triggers the
    // button's action.
    button->setChecked(on);
    setMoreTitle(button, key);
}

QPushButton *ZQServicePlayerViewController::addMoreButton(const char *name, const QString &titleKey, bool checkable,
                                                          std::function<void()> action)
{
    // The content is made with the first button and handed over once; later buttons join the same
    // column.
    if (!m_moreContent) {
        m_moreContent = new QWidget;
        m_moreContent->setObjectName(QStringLiteral("popOverView1"));
        m_moreColumn = new QVBoxLayout(m_moreContent);
        m_moreColumn->setContentsMargins(0, 0, 0, 0);
        m_moreColumn->setSpacing(0);
        setMorePopoverContent(m_moreContent);
    }
    auto *button = new QPushButton(m_moreContent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setCheckable(checkable);
    button->setFixedHeight(kMoreButtonHeight);
    // The font has to be set before setMoreTitle(), which measures the text with the button's font
    // metrics to shorten it.
    button->setFont(qm::ui::regularGuiFont(12));
    qm::ui::setTextColor(button, Qt::white);
    m_moreColumn->addWidget(button);
    // With no margins or spacing the height is exactly the button height times the count, so it
    // must be set again after each addition.
    m_moreContent->setFixedSize(kMoreButtonWidth, kMoreButtonHeight * m_moreColumn->count());
    setMoreTitle(button, titleKey);
    // An empty function would throw when called, so it is not connected. On a checkable button the
    // checked state has already flipped when the action runs. Using this as context ends the
    // connection with the player.
    if (action)
        connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}
