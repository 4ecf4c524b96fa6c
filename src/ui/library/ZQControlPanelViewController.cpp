#include "ui/library/ZQControlPanelViewController.h"

#include "ui_ZQControlPanelViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQSearchField.h"

#include <QAction>
#include <QPainter>

namespace {

// The bar's view draws its background image stretched over itself.
class ControlPanelView : public ZQCustomColorView
{
public:
    using ZQCustomColorView::ZQCustomColorView;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ZQCustomColorView::paintEvent(event);
        if (backgroundImage().isNull())
            return;
        QPainter painter(this);
        painter.drawImage(rect(), backgroundImage());
    }
};

// Hidden or shown, disabled or enabled, by one state of the bar.
void applyState(QWidget *button, unsigned state)
{
    if (!button)
        return;
    button->setVisible(state != 1 && state != 2);
    button->setEnabled(state != 1);
}

bool speakerPlaysFromDeletingService()
{
    const auto speaker = ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
    if (!speaker)
        return false;
    const auto source = speaker->selectedCPMSource();
    if (!source)
        return false;
    return source->name() == QLatin1String("Pandora") || source->name() == QLatin1String("8tracks");
}

} // namespace

ZQControlPanelViewController::ZQControlPanelViewController(Buttons buttons, QObject *parent)
    : QObject(parent), m_ui(std::make_unique<Ui::ZQControlPanelViewController>())
{
    auto *view = new ControlPanelView;
    m_ui->setupUi(view);
    m_view = view;
    setup(buttons);
}

ZQControlPanelViewController::~ZQControlPanelViewController()
{
    if (m_view && !m_view->parent())
        delete m_view.data();
}

void ZQControlPanelViewController::setup(Buttons buttons)
{
    // A bar made without a control lacks it altogether, as an interface file without the outlet.
    const auto keep = [buttons](QWidget *widget, Button button) -> QWidget * {
        if (buttons.testFlag(button))
            return widget;
        delete widget;
        return nullptr;
    };
    m_playButton = static_cast<ZQCommonButton *>(keep(m_ui->playButton, Play));
    m_addToPlaylistButton = static_cast<ZQCommonButton *>(keep(m_ui->addToPlaylistButton, AddToPlaylist));
    m_createPlaylistButton = static_cast<ZQCommonButton *>(keep(m_ui->createPlaylistButton, CreatePlaylist));
    m_addToQueueButton = static_cast<ZQCommonButton *>(keep(m_ui->addToQueueButton, AddToQueue));
    m_deleteButton = static_cast<ZQCommonButton *>(keep(m_ui->deleteButton, Delete));
    m_removeButton = static_cast<ZQCommonButton *>(keep(m_ui->removeButton, Remove));
    m_searchField = static_cast<ZQSearchField *>(keep(m_ui->searchField, Search));
    m_refreshButton = static_cast<QAbstractButton *>(keep(m_ui->refreshButton, Refresh));

    if (m_searchField) {
        m_searchField->setFont(qm::ui::regularGuiFont(12));
        m_searchField->configureSearchButtons();
        connect(m_searchField, &QLineEdit::returnPressed, this, &ZQControlPanelViewController::search);
        if (QAction *clear = m_searchField->cancelCell())
            connect(clear, &QAction::triggered, this, &ZQControlPanelViewController::cancelSearch);
        const QString placeholder = qm::localized("PC_APP_AMAZON_SEARCH");
        m_searchField->setPlaceholderText(placeholder);
        m_searchField->setPlaceholder(placeholder);
    }

    if (auto *colorView = qobject_cast<ZQCustomColorView *>(m_view.data()))
        colorView->setBackgroundImage(qm::ui::imageNamed(QStringLiteral("content_bg_01")));

    const auto title = [](ZQCommonButton *button, const char *key) {
        if (button)
            button->setTitle(qm::localized(key));
    };
    title(m_playButton, "COM_SID_PLAY");
    title(m_addToPlaylistButton, "COM_SID_ADD_TO_PLAYLIST");
    title(m_createPlaylistButton, "COM_TEXT_PLAYLIST_ADD_P_KR_LIST");
    title(m_addToQueueButton, "HTS_SID_ADD_TO_QUEUE");
    title(m_removeButton, "COM_IDWS_MOIP_SKYPE_REMOVE_KR_MNT");
    // Beside a Remove button of its own, Delete must not read "Remove" too.
    title(m_deleteButton, speakerPlaysFromDeletingService() || m_removeButton ? "COM_SID_DELETE"
                                                                              : "COM_IDWS_MOIP_SKYPE_REMOVE_KR_MNT");

    if (m_refreshButton) {
        const QImage refresh = qm::ui::imageNamed(QStringLiteral("content_refresh_nor"), QSize(18, 18));
        if (!refresh.isNull())
            m_refreshButton->setIcon(QIcon(QPixmap::fromImage(refresh)));
        m_refreshButton->setToolTip(qm::localized("COM_SID_REFRESH"));
    }

    const auto wire = [this](QAbstractButton *button, void (ZQControlPanelViewController::*action)()) {
        if (button)
            connect(button, &QAbstractButton::clicked, this, action);
    };
    wire(m_playButton, &ZQControlPanelViewController::play);
    wire(m_addToPlaylistButton, &ZQControlPanelViewController::addToPlaylist);
    wire(m_createPlaylistButton, &ZQControlPanelViewController::createPlaylist);
    wire(m_addToQueueButton, &ZQControlPanelViewController::addToQueue);
    wire(m_deleteButton, &ZQControlPanelViewController::deleteItems);
    wire(m_removeButton, &ZQControlPanelViewController::remove);
    wire(m_refreshButton, &ZQControlPanelViewController::refresh);

    setPlayButtonsState(1);
}

void ZQControlPanelViewController::play()
{
    if (m_delegate)
        m_delegate->didClickPlay();
}

void ZQControlPanelViewController::refresh()
{
    if (m_delegate)
        m_delegate->didClickRefresh();
}

void ZQControlPanelViewController::addToQueue()
{
    if (m_delegate)
        m_delegate->didClickAddToQueue();
}

void ZQControlPanelViewController::deleteItems()
{
    if (m_delegate)
        m_delegate->didClickDelete();
}

void ZQControlPanelViewController::remove()
{
    if (m_delegate)
        m_delegate->didClickRemove();
}

void ZQControlPanelViewController::createPlaylist()
{
    if (m_delegate)
        m_delegate->didClickCreatePlayList();
}

void ZQControlPanelViewController::addToPlaylist()
{
    const ZQMusicItemArray items = m_delegate ? m_delegate->getSelectedItems() : ZQMusicItemArray();
    qm::NotificationCenter::defaultCenter().post(QString(kShowAddToPlaylist), nullptr,
                                                 ZQPlaylistsLink::userInfoWithMusicItems(items));
}

void ZQControlPanelViewController::search()
{
    if (!m_delegate)
        return;
    const QString text = searchQuery();
    if (text.isEmpty())
        m_delegate->didCancelSearch();
    else
        m_delegate->didSearchWithText(text);
}

void ZQControlPanelViewController::cancelSearch()
{
    if (m_searchField)
        m_searchField->clear();
    if (m_delegate)
        m_delegate->didCancelSearch();
}

QString ZQControlPanelViewController::searchQuery() const
{
    return m_searchField ? m_searchField->text() : QString();
}

void ZQControlPanelViewController::updateState()
{
    if (!m_delegate)
        return;
    if (const auto show = m_delegate->shouldShowSearchControls()) {
        if (m_searchField)
            m_searchField->setVisible(*show);
        if (m_refreshButton)
            m_refreshButton->setVisible(*show);
    }
    if (const auto state = m_delegate->playControlButtonsState())
        setPlayButtonsState(*state);
    if (const auto state = m_delegate->deleteButtonState())
        setDeleteButtonState(*state);
}

void ZQControlPanelViewController::setPlayButtonsState(unsigned state)
{
    m_playButtonsState = state;
    applyState(m_playButton, state);
    applyState(m_addToPlaylistButton, state);
    applyState(m_addToQueueButton, state);
    applyState(m_removeButton, state);
}

void ZQControlPanelViewController::setDeleteButtonState(unsigned state)
{
    m_deleteButtonState = state;
    applyState(m_deleteButton, state);
}
