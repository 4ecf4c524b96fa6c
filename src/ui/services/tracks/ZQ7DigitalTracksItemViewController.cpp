/*
 * Gives the checked 7digital tracks one of two actions, adding them to a playlist or removing them
 * from the one on show, and asks the selected speaker's source which of the two fits.
 * makeActionBar builds both buttons hidden, along with the views of the delete question, and
 * checksDidChange then reveals the fitting button. A removal runs from deleteButtonClicked through
 * drawDeleteMiniPopup to the Yes or No handler, and both handlers end in closeDeletePopup. The
 * question's two views are built with the bar and used again at each opening, so the destructor
 * has to delete them.
 */
#include "ui/services/tracks/ZQ7DigitalTracksItemViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/requests/ZQSourceLookup.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/player/ZQBasePlayerViewController.h"
#include "ui/shell/ZQCPMStackedViewController.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// Covers smaller than this (points, both ways) are shown at their pixel size.
constexpr qreal kSevenDigitalSmallCoverPoints = 29;
} // namespace

ZQ7DigitalTracksItemViewController::ZQ7DigitalTracksItemViewController(const QString &nibName, QObject *parent)
    : ZQCPMTracksItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQ7DigitalTracksItemViewController"));
}

ZQ7DigitalTracksItemViewController::~ZQ7DigitalTracksItemViewController()
{
    // The pop-up goes first, since it may still be showing the two views deleted next. If the
    // action bar was never built the pointers are null and the deletes do nothing.
    closeDeletePopup();
    delete m_deletePlaylistUpperView;
    delete m_deletePlaylistDownView;
}

std::shared_ptr<ZQ7digitalCPMSource> ZQ7DigitalTracksItemViewController::currentSource()
{
    // Looked up anew at each call, so the answer follows a change of the selected speaker. The
    // result is null without a speaker, and also when the service found is of another type.
    const auto speaker = selectedSpeaker();
    return speaker ? std::dynamic_pointer_cast<ZQ7digitalCPMSource>(
                         ZQSourceLookup::serviceWithIdentifier(*speaker, ZQSourceID7digital))
                   : nullptr;
}

bool ZQ7DigitalTracksItemViewController::isPlaylistMode()
{
    // Without a source this answers false, so the page then counts as an ordinary track list.
    const auto seven = currentSource();
    return seven && seven->ParentCategoryName() == QLatin1String("Playlists");
}

QWidget *ZQ7DigitalTracksItemViewController::makeActionBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("sevenDigitalActionBar"));
    bar->setFixedHeight(34);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 10, 4);
    row->addStretch(1);
    m_addToPlaylistButton = new QPushButton(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    m_addToPlaylistButton->setObjectName(QStringLiteral("addToPlaylistButton"));
    m_deleteButton = new QPushButton(qm::localized("COM_SID_DELETE"));
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    // An explicit hide() keeps a button hidden when the bar itself is shown later; only
    // checkPlaylistAndDeleteButtonVisibility brings one back.
    for (QPushButton *button : {m_addToPlaylistButton.data(), m_deleteButton.data()}) {
        button->hide();
        row->addWidget(button);
    }
    connect(m_addToPlaylistButton, &QPushButton::clicked, this, [this] { addToPlaylist(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteButtonClicked(); });

    // The order of the two names matters: the buttons are fetched by position below, 0 for Yes and
    // 1 for No.
    JQCommon::MiniPopupViews views = JQCommon::makeMiniPopupViews(
        QStringLiteral("deleteConfirmationText"),
        {QStringLiteral("deletePlaylistYesButton"), QStringLiteral("deletePlaylistNoButton")});
    m_deletePlaylistUpperView = views.upper;
    m_deletePlaylistUpperView->setObjectName(QStringLiteral("deletePlaylistUpperView"));
    m_deletePlaylistDownView = views.lower;
    m_deletePlaylistDownView->setObjectName(QStringLiteral("deletePlaylistDownView"));
    m_deleteConfirmationText = views.text;
    m_deleteConfirmationText->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(m_deleteConfirmationText, Qt::black);
    m_deletePlaylistYesButton = views.buttons.value(0);
    m_deletePlaylistNoButton = views.buttons.value(1);
    connect(m_deletePlaylistYesButton, &QPushButton::clicked, this, [this] { deletePlaylistYesClicked(); });
    connect(m_deletePlaylistNoButton, &QPushButton::clicked, this, [this] { deletePlaylistNoClicked(); });
    return bar;
}

void ZQ7DigitalTracksItemViewController::checkPlaylistAndDeleteButtonVisibility(bool hide)
{
    // In a playlist with hide false, Delete shows and Add to playlist does not; with hide true
    // both conditions are false, whatever the mode.
    const bool playlist = isPlaylistMode();
    if (m_addToPlaylistButton)
        m_addToPlaylistButton->setVisible(!playlist && !hide);
    if (m_deleteButton)
        m_deleteButton->setVisible(playlist && !hide);
}

void ZQ7DigitalTracksItemViewController::checksDidChange()
{
    checkPlaylistAndDeleteButtonVisibility(selectedItems().isEmpty());
}

QImage ZQ7DigitalTracksItemViewController::storedCover(const QImage &image) const
{
    // Pixels divided by the ratio give points, and a ratio of zero or less counts as 1 to keep the
    // division sound. An image of 40 by 40 pixels at ratio 2 measures 20 points, so it is returned
    // at ratio 1 and takes 40 points. At 60 by 60 pixels it measures 30 points and stays as it is.
    const qreal ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1;
    if (image.width() / ratio >= kSevenDigitalSmallCoverPoints || image.height() / ratio >= kSevenDigitalSmallCoverPoints)
        return image;
    // A small cover's points become its pixels.
    QImage shown = image;
    shown.setDevicePixelRatio(1);
    return shown;
}

const ZQShellClassRegistry &ZQ7DigitalTracksItemViewController::playerRegistry() const
{
    if (m_classes)
        return *m_classes;
    // A page with no parent, or with a parent of another kind, fails this cast and falls through
    // to the shared registry.
    if (auto *stack = dynamic_cast<ZQCPMStackedViewController *>(parentViewController()))
        return stack->classRegistry();
    return sharedShellClassRegistry();
}

void ZQ7DigitalTracksItemViewController::addToPlaylist()
{
    const ZQMusicItemList checked = selectedItems();
    if (checked.isEmpty())
        return;
    // The previous chooser goes with its player.
    m_sevenDigitalPlayer.reset();
    std::unique_ptr<ZQShellComponent> player =
        createShellComponent(playerRegistry(), QStringLiteral("ZQ7DigitalPlayerViewController"));
    // The chooser is a second view of the object that player owns, so leaving early here also
    // destroys the new player.
    auto *chooser = dynamic_cast<ZQ7DigitalPlaylistChooserRole *>(player.get());
    if (!chooser) {
        qm::log(QStringLiteral("%1: no 7digital player to choose a playlist with").arg(className()));
        return;
    }
    if (auto *base = dynamic_cast<ZQBasePlayerViewController *>(player.get()))
        base->setup();
    // The member takes over the player before the chooser is used, which keeps it alive after this
    // method returns. Moving the unique_ptr does not move the object, so chooser stays valid.
    m_sevenDigitalPlayer = std::move(player);
    chooser->performAddToPlaylist(false, checked);
}

void ZQ7DigitalTracksItemViewController::deleteButtonClicked()
{
    drawDeleteMiniPopup(m_deletePlaylistUpperView, m_deletePlaylistDownView, qm::localized("COM_SID_DELETE"));
}

void ZQ7DigitalTracksItemViewController::drawDeleteMiniPopup(QWidget *upper, QWidget *lower, const QString &title)
{
    // Both views are null until makeActionBar has run. They are built together with the label and
    // buttons filled in below.
    if (!upper || !lower)
        return;
    if (!JQCommon::openMiniPopup(m_miniPopup, upper, lower, title))
        return;
    m_deleteConfirmationText->setText(qm::localized("PC_APP_DELETESONGMESSAGE"));
    m_deletePlaylistYesButton->setText(qm::localized("COM_SID_YES"));
    m_deletePlaylistNoButton->setText(qm::localized("COM_SID_NO"));
    if (QWidget *window = m_miniPopup->mainWindow())
        window->show();
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void ZQ7DigitalTracksItemViewController::deletePlaylistYesClicked()
{
    // The checks are read when Yes is clicked, not when the question opened. If none are left,
    // nothing is sent and the pop-up still closes.
    const ZQMusicItemList checked = selectedItems();
    if (!checked.isEmpty()) {
        if (auto seven = currentSource())
            seven->deleteFromPlaylistWithMusicItems(checked);
        else
            qm::log(QStringLiteral("%1: no 7digital source to remove tracks with").arg(className()));
    }
    closeDeletePopup();
}

void ZQ7DigitalTracksItemViewController::deletePlaylistNoClicked()
{
    closeDeletePopup();
}

void ZQ7DigitalTracksItemViewController::closeDeletePopup()
{
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession,
                            {m_deletePlaylistUpperView.data(), m_deletePlaylistDownView.data()});
}
