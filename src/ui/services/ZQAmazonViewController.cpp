/*
 * Runs the Amazon screen: a root with one stack per tab, and in each stack a root list from which
 * track pages may open. Speaker notifications reach ZQAmazonViewController, which selects the tab
 * named by the source's current sub-menu and passes the list to that stack. Tab changes and
 * searches go the other way, through the CPM source. Tabs and sub-menus are matched by
 * identificator, not by position or by localised title. Requests for a tab, a search or the
 * sub-menu put up a loader overlay, which comes down with the answer or through its watchdog.
 */
#include "ui/services/ZQAmazonViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Images.h"
#include "ui/platform/NinePartPainter.h"
#include "ui/platform/UrlOpener.h"
#include "ui/services/ZQAmazonListItemViewControllers.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/tracks/ZQAmazonSongsItemViewController.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQDefaultButton.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQSearchField.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The button images are drawn at exactly this size, so the button is fixed to it as well; change
// them together through these constants.
constexpr int kAmazonButtonWidth = 220;
constexpr int kAmazonButtonHeight = 32;

// The image made stretchable with caps of 2, drawn at the button's size.
QImage amazonButtonImage(const QString &name)
{
    const QImage image = qm::ui::imageNamed(name);
    // A missing picture is returned as it is, leaving nothing to stretch.
    if (image.isNull())
        return image;
    QImage out(kAmazonButtonWidth, kAmazonButtonHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting; otherwise transparent
    // parts of the picture would show leftovers.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    const int cap = ZQAmazonLandingPage::kButtonCap;
    qm::ui::drawNinePart(painter, out.rect(), QPixmap::fromImage(image), QMargins(cap, cap, cap, cap));
    return out;
}

// The result is null when the stack has no parent or the parent is of another kind, so callers
// must check it.
ZQCPMServiceViewController *amazonRootOf(ZQItemViewController *stack)
{
    return dynamic_cast<ZQCPMServiceViewController *>(stack->parentViewController());
}
} // namespace

// ---- landing pages

ZQAmazonLandingPage::ZQAmazonLandingPage(const QString &className, QObject *parent) : ZQShellComponent(parent)
{
    setClassName(className);
}

// Subclass constructors call this first, since the label and button they then rename and fill do
// not exist before it. The layout makes both of them children of m_backView, which setView()
// registers as the page's view.
void ZQAmazonLandingPage::buildPage(const QString &buttonKey, std::function<void()> action)
{
    m_backView = new ZQUserInteractionDisabledView;
    m_backView->setObjectName(QStringLiteral("backView"));
    m_backView->setBackgroundColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    auto *column = new QVBoxLayout(m_backView);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(20);
    column->addStretch(1);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("message"));
    // The search page puts the user's own text into this label; as plain text, a typed "<b>" is
    // shown as typed instead of being read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.6f));
    m_message->setPalette(palette);
    column->addWidget(m_message);
    m_button = new ZQDefaultButton;
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setText(qm::localized(buttonKey));
    m_button->setFixedSize(kAmazonButtonWidth, kAmazonButtonHeight);
    m_button->setBackgroundImage(amazonButtonImage(QStringLiteral("amazon_btn_nor")));
    m_button->setAlternateBackgroundImage(amazonButtonImage(QStringLiteral("amazon_btn_sel")));
    m_button->setTextColor(QColor::fromRgbF(1, 1, 1, 0.6f));
    m_button->setAlternativeTextColor(QColor::fromRgbF(1, 1, 1, 0.6f));
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // With this page as the context object, Qt cuts the connection when the page is destroyed, so
    // the action's captured pointer is not used after that.
    connect(m_button, &QPushButton::clicked, this, [action] { action(); });
    setView(m_backView);
}

ZQAmazonSearchResultsViewController::ZQAmazonSearchResultsViewController(QObject *parent)
    : ZQAmazonLandingPage(QStringLiteral("ZQAmazonSearchResultsViewController"), parent)
{
    buildPage(QStringLiteral("Search Amazon Music"), [this] { searchAmazonMusic(); });
    searchResultsText()->setObjectName(QStringLiteral("searchResultsText"));
    searchAmazonMusicBtn()->setObjectName(QStringLiteral("searchAmazonMusicBtn"));
    searchResultsText()->setText(qm::localized(kMessageKey));
}

void ZQAmazonSearchResultsViewController::showMessageForSearchText(const QString &text)
{
    // From the template each time: a "%@" typed into the field is never expanded again.
    QString message = qm::localized(kMessageKey);
    message.replace(QStringLiteral("%@"), text);
    searchResultsText()->setText(message);
}

// The address is read from the settings at the click, not when the page is built.
void ZQAmazonSearchResultsViewController::searchAmazonMusic()
{
    qm::ui::openUrl(QUrl(qm::settings::amazonHomeAddress()));
}

ZQAmazonNoMusicViewController::ZQAmazonNoMusicViewController(QObject *parent)
    : ZQAmazonLandingPage(QStringLiteral("ZQAmazonNoMusicViewController"), parent)
{
    buildPage(QStringLiteral("Shop Amazon Music"), [this] { shopAmazonMusic(); });
    shopAmazonMusicBtn()->setObjectName(QStringLiteral("shopAmazonMusicBtn"));
    messageLabel()->setText(qm::localized("There is no music in your Amazon Music library yet."));
}

void ZQAmazonNoMusicViewController::shopAmazonMusic()
{
    qm::ui::openUrl(QUrl(qm::settings::amazonCloudPlayerAddress()));
}

// ---- tab stacks

ZQAmazonTabStackedViewController::ZQAmazonTabStackedViewController(const QString &className, const QString &titleKey,
                                                                   const QString &identificator, QObject *parent)
    : ZQCPMStackedViewController(parent), m_identificator(identificator)
{
    setClassName(className);
    setTitle(qm::localized(titleKey));
    // The stack is its own delegate, which is how subControllerForCategoryName() gets asked for
    // the page to open.
    setDelegate(this);
}

// The category name is not used: all categories of a tab open the same kind of track page. An
// empty nib name means that the tab opens no page.
std::shared_ptr<ZQCPMItemViewController> ZQAmazonTabStackedViewController::subControllerForCategoryName(const QString &)
{
    if (m_subListNibName.isEmpty())
        return nullptr;
    return std::make_shared<ZQAmazonSongsItemViewController>(m_subListNibName);
}

ZQControlPanelViewController::Buttons ZQAmazonTabStackedViewController::controlPanelButtons() const
{
    return ZQControlPanelViewController::Play;
}

ZQAmazonPlaylistsStackedViewController::ZQAmazonPlaylistsStackedViewController(QObject *parent)
    : ZQAmazonTabStackedViewController(QStringLiteral("ZQAmazonPlaylistsStackedViewController"),
                                       QStringLiteral("Playlists"), QStringLiteral("Playlists"), parent)
{
    // The base leaves this name empty, so a tab that opens track pages has to set it in its
    // constructor.
    m_subListNibName = QString::fromLatin1(kPlaylistTracksItemViewControllerNibName);
    setBrowserList(std::make_shared<ZQAmazonCategoriesItemViewController>(QString(kZQContentTableView)));
    browserList()->setDelegate(this);
}

ZQAmazonGenresStackedViewController::ZQAmazonGenresStackedViewController(QObject *parent)
    : ZQAmazonTabStackedViewController(QStringLiteral("ZQAmazonGenresStackedViewController"), QStringLiteral("Genres"),
                                       QStringLiteral("Genres"), parent)
{
    m_subListNibName = QString::fromLatin1(kPlaylistTracksItemViewControllerNibName);
    setBrowserList(std::make_shared<ZQAmazonGenresListItemViewController>(QString(kZQContentTableView)));
    browserList()->setDelegate(this);
}

// ---- the searching tabs

ZQAmazonBaseStackedViewController::ZQAmazonBaseStackedViewController(const QString &className, const QString &titleKey,
                                                                     const QString &identificator, QObject *parent)
    : ZQAmazonTabStackedViewController(className, titleKey, identificator, parent)
{
    // Albums and Artists keep this track page; the Songs tab clears it again.
    m_subListNibName = QString::fromLatin1(kAmazonArtistsTracksItemViewControllerNibName);
}

// A Qt parent deletes its children, so the view is detached before the content view can delete
// something the page still holds.
ZQAmazonBaseStackedViewController::~ZQAmazonBaseStackedViewController()
{
    // The page's view may sit in the content view; it goes with its page.
    if (m_searchResultsVC && m_searchResultsVC->view())
        m_searchResultsVC->view()->setParent(nullptr);
}

ZQControlPanelViewController::Buttons ZQAmazonBaseStackedViewController::controlPanelButtons() const
{
    return ZQControlPanelViewController::Play | ZQControlPanelViewController::Search
           | ZQControlPanelViewController::Refresh;
}

// Made on first use and again after dropSearchResults(), so callers should not keep the pointer
// across a new search or a new list.
ZQAmazonSearchResultsViewController *ZQAmazonBaseStackedViewController::searchResultsVC()
{
    if (!m_searchResultsVC)
        m_searchResultsVC = std::make_unique<ZQAmazonSearchResultsViewController>();
    return m_searchResultsVC.get();
}

// The view is taken out of the content view before its page is destroyed, for the same ownership
// reason as in the destructor. Without a page this does nothing.
void ZQAmazonBaseStackedViewController::dropSearchResults()
{
    if (!m_searchResultsVC)
        return;
    if (QWidget *page = m_searchResultsVC->view())
        page->setParent(nullptr);
    m_searchResultsVC.reset();
}

QLineEdit *ZQAmazonBaseStackedViewController::searchField()
{
    ZQControlPanelViewController *panel = controlPanelViewController();
    return panel ? panel->searchField() : nullptr;
}

// The cast is there just to call the non-const searchField(). The result is null while there is no
// control panel.
QWidget *ZQAmazonBaseStackedViewController::responderView() const
{
    return const_cast<ZQAmazonBaseStackedViewController *>(this)->searchField();
}

// Pages are compared by class name, not by pointer, so an opened page must have another class than
// the root list to be told apart from it.
bool ZQAmazonBaseStackedViewController::rootListOnTop() const
{
    const Page top = topViewController();
    return top && browserList() && top->className() == browserList()->className();
}

bool ZQAmazonBaseStackedViewController::shouldShowSearchControls()
{
    return rootListOnTop();
}

// On the root list the state is 2 whatever is selected. On an opened page it is 1 with nothing
// selected and 0 once something is.
unsigned ZQAmazonBaseStackedViewController::playControlButtonsState()
{
    if (rootListOnTop())
        return 2;
    return selectedItems().isEmpty() ? 1 : 0;
}

// This tab's root list is the song table itself, where songs can be selected, so the fixed root
// state 2 of the base is left out and the selection decides.
unsigned ZQAmazonSongsStackedViewController::playControlButtonsState()
{
    return selectedItems().isEmpty() ? 1 : 0;
}

// An empty text sends no request and just hides the content. Any other text locks the field, so no
// second search can be typed while this one runs, and asks for the first 40 hits.
// didReceiveMusicList() or noSearchResults() unlocks the field. An old "no results" page goes in
// both cases.
void ZQAmazonBaseStackedViewController::didSearchWithText(const QString &text)
{
    if (text.isEmpty()) {
        contentView()->hide();
    } else {
        // The watchdog may fire after the field has been destroyed; the QPointer is null by then
        // and the callback does nothing.
        QPointer<QLineEdit> field = searchField();
        if (field)
            field->setEnabled(false);
        // The overlay's watchdog gives the field back when no answer comes.
        ZQLoaderView::showLoaderOnView(view(), [field] {
            if (field)
                field->setEnabled(true);
        });
        if (auto amazon = std::dynamic_pointer_cast<ZQAmazonCPMSource>(cpmSource()))
            amazon->searchQuery(text, 0, 40, categoryName());
    }
    dropSearchResults();
}

// Goes back from the hits to the tab's full list by selecting its sub-menu again from entry 0. The
// message page is merely detached here; the list that arrives next drops it.
void ZQAmazonBaseStackedViewController::didCancelSearch()
{
    if (m_searchResultsVC && m_searchResultsVC->view())
        m_searchResultsVC->view()->setParent(nullptr);
    auto cpm = cpmSource();
    if (ZQCPMServiceViewController *root = amazonRootOf(this)) {
        // The index is negative when the root finds no sub-menu of this name. Then no request is
        // sent, but the search text and the list are still cleared below.
        if (const qint64 index = root->subMenuIndexStackedController(identificator()); index >= 0 && cpm)
            cpm->setSelectCpSubMenuWithIndex(quint64(index), 0, 40);
    }
    if (cpm) {
        cpm->setSearchQueryText(QString());
        cpm->setCurrentRadioList({});
    }
}

// The base takes in the list first. The content is then shown again, as an empty search or
// updateContentFromSpeaker() may have hidden it, and the field is unlocked.
void ZQAmazonBaseStackedViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    ZQAmazonTabStackedViewController::didReceiveMusicList(speaker);
    contentView()->show();
    updateControlPanel();
    if (QLineEdit *field = searchField()) {
        auto cpm = cpmSource();
        field->setEnabled(true);
        if (field->window()->isVisible())
            field->setFocus(Qt::OtherFocusReason);
        // The field takes the source's query, so it matches the list shown: the searched text for
        // hits, empty after a cancelled search.
        field->setText(cpm ? cpm->searchQueryText() : QString());
    }
    dropSearchResults();
}

// Ends a search without hits: the overlay goes, the field is unlocked and the message page is laid
// over the content.
void ZQAmazonBaseStackedViewController::noSearchResults()
{
    ZQLoaderView::removeLoaderFromView(view());
    QLineEdit *field = searchField();
    if (field)
        field->setEnabled(true);
    ZQAmazonSearchResultsViewController *page = searchResultsVC();
    QWidget *content = contentView();
    // The page shows even after an empty search hid the content.
    content->show();
    // A page already in the content view is not laid out a second time. After a change of parent
    // Qt keeps a widget hidden until show() is called.
    if (QWidget *pageView = page->view(); pageView && pageView->parentWidget() != content) {
        qm::ui::fill(content, pageView);
        pageView->show();
    }
    // Raised even when it was already in place, since other children of the content view may lie
    // above it.
    if (page->view())
        page->view()->raise();
    // The message quotes what the user typed, so the field must be read before its text is
    // replaced by the source's query below.
    page->showMessageForSearchText(field ? field->text() : QString());
    if (field) {
        auto cpm = cpmSource();
        field->setText(cpm ? cpm->searchQueryText() : QString());
    }
}

// The old content stays hidden until didReceiveMusicList() shows it with a new list. The field is
// unlocked in case a search was still running.
void ZQAmazonBaseStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    contentView()->hide();
    if (QLineEdit *field = searchField()) {
        auto cpm = cpmSource();
        field->setText(cpm ? cpm->searchQueryText() : QString());
        field->setEnabled(true);
        if (field->window()->isVisible())
            field->setFocus(Qt::OtherFocusReason);
    }
}

// The search text and the loaded list are cleared before the base handles the selection, so it
// does not start from the hits of an earlier search.
void ZQAmazonBaseStackedViewController::didSelectItemViewController()
{
    if (auto cpm = cpmSource()) {
        cpm->setSearchQueryText(QString());
        cpm->setCurrentRadioList({});
    }
    ZQAmazonTabStackedViewController::didSelectItemViewController();
}

ZQAmazonAlbumsStackedViewController::ZQAmazonAlbumsStackedViewController(QObject *parent)
    : ZQAmazonBaseStackedViewController(QStringLiteral("ZQAmazonAlbumsStackedViewController"), QStringLiteral("Albums"),
                                        QStringLiteral("Albums"), parent)
{
    setBrowserList(std::make_shared<ZQAmazonAlbumsListItemViewController>(QString(kZQContentTableView)));
    browserList()->setDelegate(this);
}

ZQAmazonArtistsStackedViewController::ZQAmazonArtistsStackedViewController(QObject *parent)
    : ZQAmazonBaseStackedViewController(QStringLiteral("ZQAmazonArtistsStackedViewController"), QStringLiteral("Artists"),
                                        QStringLiteral("Artists"), parent)
{
    setBrowserList(std::make_shared<ZQAmazonArtistsListItemViewController>(QString(kZQContentTableView)));
    browserList()->setDelegate(this);
}

ZQAmazonSongsStackedViewController::ZQAmazonSongsStackedViewController(QObject *parent)
    : ZQAmazonBaseStackedViewController(QStringLiteral("ZQAmazonSongsStackedViewController"),
                                        QStringLiteral("COM_TV_SID_SONGS"), QStringLiteral("Songs"), parent)
{
    // Undoes the track page name set by the base constructor, so subControllerForCategoryName()
    // returns null for this tab. Its identificator "Songs" is what sub-menu names are compared
    // with; the title comes from a different key.
    m_subListNibName.clear();
    setBrowserList(std::make_shared<ZQAmazonSongsItemViewController>(
        QString::fromLatin1(kAmazonSongsTabTracksItemViewControllerNibName)));
    browserList()->setDelegate(this);
    // The song table is the root page; no page is opened from it.
    setDelegate(nullptr);
}

// ---- root

ZQAmazonViewController::ZQAmazonViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQAmazonViewController"));
    // The stacks exist from the root's creation, made in this order.
    m_playlists = std::make_shared<ZQAmazonPlaylistsStackedViewController>();
    m_albums = std::make_shared<ZQAmazonAlbumsStackedViewController>();
    m_artists = std::make_shared<ZQAmazonArtistsStackedViewController>();
    m_songs = std::make_shared<ZQAmazonSongsStackedViewController>();
    m_genres = std::make_shared<ZQAmazonGenresStackedViewController>();
}

// The observers capture this root, so they are removed before its members go.
ZQAmazonViewController::~ZQAmazonViewController()
{
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQAmazonViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.list = kCPMAmazonRadioListNotification;
    names.listError = kCPMAmazonRadioListErrorNotification;
    names.searchList = kCPMAmazonQueryListNotification;
    return names;
}

QString ZQAmazonViewController::serviceIdentifier() const
{
    return ZQSourceIDAmazon;
}

QString ZQAmazonViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQAmazonRegisterSpeakerController");
}

// Artists comes before Albums here, unlike in the order of creation. Tabs are looked up by
// identificator, not by a fixed place in this list.
QList<ZQCPMServiceViewController::Page> ZQAmazonViewController::makeTabStacks()
{
    return {m_playlists, m_artists, m_albums, m_songs, m_genres};
}

void ZQAmazonViewController::subscribeNotifications()
{
    // The base observes the lists, the search results, the list errors and the sign-out answers.
    ZQCPMServiceViewController::subscribeNotifications();
    const auto speaker = subscribedSpeaker();
    // Wraps a handler so that it runs just for notifications that concernsRoot() accepts. The
    // wrapper holds a bare pointer to this root, which is why the destructor must unsubscribe.
    auto guarded = [this](void (ZQAmazonViewController::*handler)(const qm::Notification &)) {
        return [this, handler](const qm::Notification &notification) {
            if (concernsRoot(notification))
                (this->*handler)(notification);
        };
    };
    observe(kCPMAmazonSubMenuNotification, speaker, guarded(&ZQAmazonViewController::didReceiveSubMenu));
    // A sub-menu error leaves the overlay to its watchdog.
    observe(kCPMAmazonNoSearchResultsErrorNotification, speaker,
            [this](const qm::Notification &notification) {
                // noSearchResultsFound() takes no notification, so it does not fit guarded() and
                // the same check is written out here.
                if (concernsRoot(notification))
                    noSearchResultsFound();
            });
    observe(kCPMSignInStatusNotification, speaker, guarded(&ZQAmazonViewController::signStatusChanged));
    observe(kCPMCpInfoNotification, speaker, guarded(&ZQAmazonViewController::signStatusChanged));
}

void ZQAmazonViewController::signStatusChanged(const qm::Notification &notification)
{
    // Sign-in, sign-out and service-information answers alike, when they name Amazon.
    if (notification.userInfo.value(kZQCPIdentifier).toString() == serviceIdentifier())
        update();
}

// Brings the screen in line with the sign-in state read from the source, so it can be run again at
// any time. Signed in, it starts a chain: cpSubMenu() is answered in didReceiveSubMenu(), which
// asks for the list that reloadContent() shows. Signed out, the register screen covers the root.
void ZQAmazonViewController::update()
{
    auto cpm = cpmSource();
    if (!cpm)
        return;
    if (cpm->isSignedIn()) {
        // The register screen is taken off the root but not deleted here.
        if (ZQShellComponent *screen = registerSpeakerController(); screen && screen->view())
            screen->view()->setParent(nullptr);
        cpm->cpSubMenu();
        QPointer<ZQAmazonViewController> self(this);
        // The callback starts update() over, which reads the sign-in state again before it repeats
        // the request. The QPointer covers a root destroyed while the overlay was waiting.
        showLoaderUntilAnswer([self] {
            if (self)
                self->update();
        });
        return;
    }
    // Attached on the next turn, unless the root went or the speaker signed in meanwhile.
    QPointer<ZQAmazonViewController> self(this);
    qm::mainQueue().async([self] {
        if (!self)
            return;
        // The source is fetched again instead of being captured, so the check sees the state of
        // this later turn.
        auto source = self->cpmSource();
        if (!source || source->isSignedIn())
            return;
        self->coverWithRegisterSpeakerController();
    });
}

// Second step after sign-in: once the sub-menu is known, the first 40 entries of the current list
// are requested. Answers from a speaker that is not selected are dropped.
void ZQAmazonViewController::didReceiveSubMenu(const qm::Notification &notification)
{
    if (!isFromSelectedSpeaker(notification))
        return;
    if (auto cpm = cpmSource())
        cpm->getCurrentRadioListFromIndex(0, 40);
}

// Gives the position of the first matching stack, or -1. Pages that are not ZQAmazonIdentified are
// passed over, and an empty name matches none, since the stacks here all have a name.
int ZQAmazonViewController::stackedControllerIndexWithIdenificator(const QString &name)
{
    const QList<Page> stacks = viewControllers();
    for (int i = 0; i < stacks.size(); ++i)
        if (auto *identified = dynamic_cast<ZQAmazonIdentified *>(stacks.at(i).get());
            identified && identified->identificator() == name)
            return i;
    return -1;
}

// The tab is selected before the list is handed over, because the list goes to whichever stack is
// selected then. Without a current sub-menu the name is empty, the lookup gives -1 and the shown
// tab receives the list.
void ZQAmazonViewController::reloadContent(const qm::Notification &notification)
{
    if (!isFromSelectedSpeaker(notification))
        return;
    auto cpm = cpmSource();
    const auto menu = cpm ? cpm->currentSubMenu() : nullptr;
    // A name with no tab leaves the tab shown.
    selectTab(stackedControllerIndexWithIdenificator(menu ? menu->name() : QString()));
    if (auto *receiving = dynamic_cast<ZQPageListReceiving *>(selectedViewController()))
        receiving->didReceiveMusicList(selectedSpeaker());
    ZQLoaderView::removeLoaderFromView(view());
}

// An error without a message is ignored as a whole, so the overlay stays up in that case.
void ZQAmazonViewController::reloadContentError(const qm::Notification &notification)
{
    const QString message = notification.userInfo.value(kZQErrorMessageKey).toString();
    if (!isFromSelectedSpeaker(notification) || message.isEmpty())
        return;
    ZQLoaderView::removeLoaderFromView(view());
    ZQToastPopup::showToastPopupWithMessage(message, view() ? view()->window() : nullptr);
}

void ZQAmazonViewController::noSearchResultsFound()
{
    // The selected controller is first set to the page the tab bar really shows, so the message
    // lands in the visible tab.
    setSelectedViewController(pageForView(viewControllers(), tabBarController()->selectedViewController()));
    // Playlists and Genres are not searching stacks, so for them the cast gives null and nothing
    // happens.
    if (auto *stack = dynamic_cast<ZQAmazonBaseStackedViewController *>(selectedViewController())) {
        ZQLoaderView::removeLoaderFromView(view());
        stack->noSearchResults();
    }
}

// Shows the chosen tab at once and then asks the speaker for its list. The search text is cleared
// even when no request follows, so a query from one tab does not carry over to the next.
void ZQAmazonViewController::tabBarController(ZQTabBarController *, QWidget *selected)
{
    ZQItemViewController *page = pageForView(viewControllers(), selected);
    if (!page)
        return;
    auto *identified = dynamic_cast<ZQAmazonIdentified *>(page);
    const qint64 index = identified ? subMenuIndexStackedController(identified->identificator()) : -1;
    setSelectedViewController(page);
    auto cpm = cpmSource();
    if (cpm)
        cpm->setSearchQueryText(QString());
    // An index of -1 must stop here: cast to quint64 it would become 18446744073709551615. The tab
    // itself stays selected.
    if (index < 0 || !cpm)
        return;
    // The overlay goes up just when the source reports the request as made; otherwise it would
    // wait for an answer that is not coming.
    if (cpm->setSelectCpSubMenuWithIndex(quint64(index), 0, 40))
        showLoaderUntilAnswer(tabRetry(selected));
}
