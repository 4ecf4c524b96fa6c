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
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <initializer_list>

namespace {

// A button's title keeps this much room on each side; no button is narrower than the least width.
constexpr int kTitleMargin = 10;
constexpr int kLeastButtonWidth = 60;

// The bar's view draws its background image stretched over itself and lays out its controls in
// rows: the buttons from the left, each as wide as its whole title needs, the search field and
// Refresh at the right end of the first row. What does not fit beside the controls before it goes
// to the next row, so no button gives up any of its title and nothing lies over anything else.
//
// The buttons that come and go with the page's selection (the play group, Delete) keep their
// places while hidden, so the bar neither grows a row nor moves a control when something is
// ticked: the table below stays where the user's pointer is.
class ControlPanelView : public ZQCustomColorView
{
public:
    static constexpr int kRowHeight = 44;
    static constexpr int kMargin = 12;
    static constexpr int kVerticalMargin = 7;
    static constexpr int kSpacing = 8;
    static constexpr int kButtonHeight = 30;
    static constexpr int kLeastSearchWidth = 120;

    using ZQCustomColorView::ZQCustomColorView;

    void relayout()
    {
        const int right = width() - kMargin;
        const QList<QWidget *> placed = buttons();
        const QList<QWidget *> tail = trailing();
        // Everything in one row when it fits; else the first row keeps room for the tail.
        const int oneRow = kMargin + buttonsWidth(placed) + (tail.isEmpty() ? 0 : trailingLeastWidth() + kSpacing);
        const int firstRowEnd = oneRow <= right || tail.isEmpty() ? right : right - trailingLeastWidth() - kSpacing;
        int row = 0;
        int x = kMargin;
        int firstRowX = kMargin;
        for (QWidget *button : placed) {
            const int w = button->minimumWidth();
            if (x > kMargin && x + w > (row == 0 ? firstRowEnd : right)) {
                ++row;
                x = kMargin;
            }
            button->setGeometry(x, rowTop(row) + (kRowHeight - kButtonHeight) / 2, w, kButtonHeight);
            x += w + kSpacing;
            if (row == 0)
                firstRowX = x;
        }
        // The search field and Refresh, right-aligned in the first row; the field takes the room
        // the first row's buttons leave, within its least and greatest widths.
        if (!tail.isEmpty()) {
            int room = right - firstRowX;
            for (QWidget *widget : tail)
                if (!isSearch(widget))
                    room -= widget->maximumWidth() + kSpacing;
            int end = right;
            for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
                QWidget *widget = *it;
                const int w = isSearch(widget) ? qBound(kLeastSearchWidth, room, widget->maximumWidth()) : widget->maximumWidth();
                const int h = qMin(widget->maximumHeight(), kButtonHeight);
                widget->setGeometry(end - w, rowTop(0) + (kRowHeight - h) / 2, w, h);
                end -= w + kSpacing;
            }
        }
        const int height = rowTop(row) + kRowHeight;
        if (this->height() != height || minimumHeight() != height || maximumHeight() != height)
            setFixedHeight(height);
    }
    // Narrow enough for any pane: a row for the widest control.
    QSize minimumSizeHint() const override
    {
        int widest = trailing().isEmpty() ? 0 : trailingLeastWidth();
        for (QWidget *button : buttons())
            widest = qMax(widest, button->minimumWidth());
        return QSize(2 * kMargin + widest, kRowHeight);
    }
    QSize sizeHint() const override
    {
        int w = 2 * kMargin + buttonsWidth(buttons()) - kSpacing;
        if (!trailing().isEmpty())
            w += trailingLeastWidth() + kSpacing;
        return QSize(qMax(2 * kMargin, w), kRowHeight);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ZQCustomColorView::paintEvent(event);
        if (backgroundImage().isNull())
            return;
        QPainter painter(this);
        painter.drawImage(rect(), backgroundImage());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        ZQCustomColorView::resizeEvent(event);
        relayout();
    }

private:
    static int rowTop(int row) { return row * (kRowHeight - kVerticalMargin); }
    static bool isSearch(const QWidget *widget) { return qobject_cast<const ZQSearchField *>(widget) != nullptr; }
    static int buttonsWidth(const QList<QWidget *> &list)
    {
        int w = 0;
        for (QWidget *button : list)
            w += button->minimumWidth() + kSpacing;
        return w;
    }
    // `kept`: also while hidden.
    QList<QWidget *> children(std::initializer_list<const char *> names, bool kept = false) const
    {
        QList<QWidget *> list;
        for (const char *name : names)
            if (auto *widget = findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly); widget && (kept || !widget->isHidden()))
                list << widget;
        return list;
    }
    // Create playlist (shown as the page says) first, then the selection's buttons, which keep
    // their places.
    QList<QWidget *> buttons() const
    {
        return children({"createPlaylistButton"})
               + children({"playButton", "addToQueueButton", "addToPlaylistButton", "deleteButton", "removeButton"}, true);
    }
    QList<QWidget *> trailing() const { return children({"searchField", "refreshButton"}); }
    int trailingLeastWidth() const
    {
        int w = -kSpacing;
        for (QWidget *widget : trailing())
            w += (isSearch(widget) ? kLeastSearchWidth : widget->maximumWidth()) + kSpacing;
        return qMax(0, w);
    }
};

void relayoutBar(QWidget *view)
{
    if (auto *bar = dynamic_cast<ControlPanelView *>(view)) {
        bar->updateGeometry();
        bar->relayout();
    }
}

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
    // The view places its controls itself (ControlPanelView::relayout).
    delete view->layout();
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
    // Each button takes the room its whole title needs, whatever the language; the search field
    // gives up room before any of them.
    for (ZQCommonButton *button : {m_playButton, m_addToQueueButton, m_addToPlaylistButton, m_createPlaylistButton,
                                   m_deleteButton, m_removeButton})
        if (button)
            button->setMinimumWidth(
                std::max(kLeastButtonWidth, QFontMetrics(button->titleFont()).horizontalAdvance(button->text()) + 2 * kTitleMargin));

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
    relayoutBar(m_view);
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
        relayoutBar(m_view);
    }
    if (const auto state = m_delegate->playControlButtonsState())
        setPlayButtonsState(*state);
    if (const auto state = m_delegate->deleteButtonState())
        setDeleteButtonState(*state);
    if (const auto show = m_delegate->shouldShowCreatePlaylist(); show && m_createPlaylistButton)
        m_createPlaylistButton->setVisible(*show);
}

void ZQControlPanelViewController::setPlayButtonsState(unsigned state)
{
    m_playButtonsState = state;
    applyState(m_playButton, state);
    applyState(m_addToPlaylistButton, state);
    applyState(m_addToQueueButton, state);
    applyState(m_removeButton, state);
    relayoutBar(m_view);
}

void ZQControlPanelViewController::setDeleteButtonState(unsigned state)
{
    m_deleteButtonState = state;
    applyState(m_deleteButton, state);
    relayoutBar(m_view);
}
