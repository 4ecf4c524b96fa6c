/*
 * Runs station creation for Pandora: a search field and a genre browser lead to pages whose
 * double-click and menu entry both end in createPandoraStation(). A search disables the field and
 * covers the tab; the answer comes back through didReceiveMusicList(), which fills the field from
 * the source and enables it again. The genre browser is a stack of its own, pushed on the tab's
 * stack, and it picks the page for an answer by the source's category name. The source keeps the
 * search text, so it has to be cleared there before the field is refilled if the field is to come
 * up empty.
 */
#include "ui/services/ZQPandoraSearchStackedViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Fonts.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQSearchField.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int32_t kPandoraSearchArtist = 0;
constexpr int32_t kPandoraSearchSong = 1;
constexpr int32_t kPandoraSearchGenre = 2;

// Has to match the posted name character for character, or the observer set up in loadView() does
// not run.
const QLatin1String kPandoraBackPressedInBrowseList{"backPressedInBrowseList"};

// Shared by the results page and the genre's stations page. With a source of another type, no
// source or a null item, nothing is sent.
void createPandoraStation(const std::shared_ptr<ZQSource> &source, const std::shared_ptr<ZQMusicItem> &item)
{
    if (auto pandora = std::dynamic_pointer_cast<ZQPandoraCPMSource>(source); pandora && item)
        pandora->createNewStationFromItem(item);
}

} // namespace

// ---- search results

ZQPandoraSearchItemViewController::ZQPandoraSearchItemViewController(const QString &nibName, QObject *parent)
    : ZQPandoraBaseItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQPandoraSearchItemViewController"));
}

ZQPandoraSearchItemViewController::~ZQPandoraSearchItemViewController()
{
    // The menu is made without a parent, so the page has to delete it.
    delete m_rowMenu;
}

// No value is refused, so sectionsForList() finds a place for each item: 2 gives the genre title,
// 1 the song title, and 0 or, say, 7 the artist title.
QString ZQPandoraSearchItemViewController::sectionTitleForCategory(int32_t category)
{
    switch (category) {
    case kPandoraSearchGenre: return QString(kCPMPandoraSearchResultGenre);
    case kPandoraSearchSong: return QString(kCPMPandoraSearchResultSong);
    default: return QString(kCPMPandoraSearchResultArtist);
    }
}

QString ZQPandoraSearchItemViewController::menuTitleForCategory(int32_t category)
{
    switch (category) {
    case kPandoraSearchArtist: return qm::localized("Play Artist");
    case kPandoraSearchGenre: return qm::localized("Play Genre");
    case kPandoraSearchSong: return qm::localized("Play Song");
    default: return QString();
    }
}

ZQServiceRow ZQPandoraSearchItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    ZQServiceRow result = row(item, nowPlaying);
    // The common row asks for the cached picture. Results change that one choice and keep the
    // cell, the text and the font of the base row.
    result.image = ZQServiceRow::Image::Stored;
    return result;
}

// Sorts the answer into up to three lists, keeping list order inside each. Items that come as
// genre A, song B, artist C, genre D give Artists [C], Genres [A, D] and Songs [B]. A value that
// holds no music item is left out.
ZQSectionDictionary ZQPandoraSearchItemViewController::sectionsForList(const QVariantList &items) const
{
    QVariantList artists, genres, songs;
    for (const QVariant &value : items) {
        auto item = zqMusicItemFromValue(value);
        if (!item)
            continue;
        // Grouping goes by the title, not by the category number, so an unknown category follows
        // the same default as the section header.
        const QString title = sectionTitleForCategory(item->searchCategory());
        (title == kCPMPandoraSearchResultGenre ? genres : title == kCPMPandoraSearchResultSong ? songs : artists).append(value);
    }
    // A kind without results gets no section, so no header stands above nothing.
    ZQSectionDictionary sections;
    if (!artists.isEmpty())
        sections.insert({QString(kCPMPandoraSearchResultArtist), artists});
    if (!genres.isEmpty())
        sections.insert({QString(kCPMPandoraSearchResultGenre), genres});
    if (!songs.isEmpty())
        sections.insert({QString(kCPMPandoraSearchResultSong), songs});
    return sections;
}

void ZQPandoraSearchItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The base handles the answer first, because the check below reads m_contentItems as the new
    // list leaves it. An empty answer hides the table.
    ZQPandoraBaseItemViewController::didReceiveMusicList(speaker);
    if (contentTable())
        contentTable()->setVisible(!m_contentItems.isEmpty());
}

QWidget *ZQPandoraSearchItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                       const ZQTableColumn *column, int index)
{
    // The base builds and fills the cell; just its text is set again here, this time with the
    // search text to highlight.
    QWidget *view = ZQPandoraBaseItemViewController::tableViewViewForTableColumn(table, column, index);
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(view);
    // The index counts items, not table rows, so it goes to itemAtIndex(). Rows that count headers
    // too go through itemAtTableRow(), as in the menu below.
    auto item = itemAtIndex(index);
    if (cell && item && cell->textView()) {
        auto cpm = cpmSource();
        const QString search = cpm ? cpm->searchQueryText() : QString();
        // Matched literally; the empty text (never null) clears the last row's highlight.
        cell->textView()->setText(shown(item->title()), shown(search));
    }
    return view;
}

QMenu *ZQPandoraSearchItemViewController::tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows)
{
    // Group rows and footers stand for no item, so they get no menu. The empty check comes first
    // because rows.first() needs at least one entry.
    if (rows.isEmpty() || table->isGroupRow(rows.first()) || table->isFooterView(rows.first()))
        return nullptr;
    auto item = itemAtTableRow(rows.first());
    if (!item)
        return nullptr;
    // Never rebuilt under an open menu.
    if (m_rowMenu && m_rowMenu->isVisible())
        return m_rowMenu;
    // The entry's text depends on the clicked item's category, so the menu is made anew for each
    // request. Deleting the null pointer of the first call does nothing.
    delete m_rowMenu;
    m_rowMenu = new QMenu;
    QAction *play = m_rowMenu->addAction(menuTitleForCategory(item->searchCategory()));
    // With the page as context, Qt drops the connection when the page is destroyed.
    connect(play, &QAction::triggered, this, [this] { menuPlay(); });
    return m_rowMenu;
}

void ZQPandoraSearchItemViewController::doubleClickRow(int itemIndex)
{
    // A double-click delivers an item index, unlike menuPlay(), which starts from a table row.
    if (auto item = itemAtIndex(itemIndex))
        createStation(item);
}

// Reads the table's selected row when the entry is triggered; no item is kept from the time the
// menu was built. The row counts section headers, hence itemAtTableRow(), and a row without an
// item creates nothing.
void ZQPandoraSearchItemViewController::menuPlay()
{
    if (contentTable())
        if (auto item = itemAtTableRow(contentTable()->selectedRow()))
            createStation(item);
}

void ZQPandoraSearchItemViewController::createStation(const std::shared_ptr<ZQMusicItem> &item)
{
    createPandoraStation(source(), item);
}

// ---- a genre's stations

ZQPandoraSubItemViewController::ZQPandoraSubItemViewController(const QString &nibName, QObject *parent)
    : ZQPandoraBaseItemViewController(nibName, parent)
{
    // Runs after the base constructor and replaces the name set there, so this page can be told
    // from the genre list, which keeps the base name.
    setClassName(QStringLiteral("ZQPandoraSubItemViewController"));
}

void ZQPandoraSubItemViewController::doubleClickRow(int itemIndex)
{
    if (auto item = itemAtIndex(itemIndex))
        createStation(item);
}

// Same path as in the search results: selected table row, then item, then createPandoraStation().
void ZQPandoraSubItemViewController::menuPlay()
{
    if (contentTable())
        if (auto item = itemAtTableRow(contentTable()->selectedRow()))
            createStation(item);
}

void ZQPandoraSubItemViewController::createStation(const std::shared_ptr<ZQMusicItem> &item)
{
    createPandoraStation(source(), item);
}

// ---- the genre browser

ZQPandoraBrowseStackedViewController::ZQPandoraBrowseStackedViewController(QObject *parent)
    : ZQCPMStackedViewController(parent)
{
    setClassName(QStringLiteral("ZQPandoraBrowseStackedViewController"));
    setTitle(qm::localized("Create Station"));
    setDelegate(this);
}

void ZQPandoraBrowseStackedViewController::loadView()
{
    // The genre list is a plain Pandora page: its back button leaves genre browsing.
    auto genres = std::make_shared<ZQPandoraBaseItemViewController>(QString(kZQSubContentTableView));
    genres->setBackTitle(qm::localized("Browse Genre Station"));
    genres->setDelegate(this);
    // The genre list is handed over before the base class loads, so it is already in place when
    // the base builds the view.
    setBrowserList(genres);
    ZQCPMStackedViewController::loadView();
}

void ZQPandoraBrowseStackedViewController::didSelectItemViewController()
{
    // Takes away a cover left by an earlier request before the genres are asked for again.
    ZQLoaderView::removeLoaderFromView(view());
    updateContentFromSpeaker(selectedSpeaker());
}

// The speaker argument is not used: the request goes through source(). The top page is hidden
// meanwhile, so that an old list does not stand there as if it were the answer;
// didReceiveMusicList() shows the top page again.
void ZQPandoraBrowseStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    if (auto pandora = std::dynamic_pointer_cast<ZQPandoraCPMSource>(source()))
        pandora->getGenreStations();
    if (Page top = topViewController(); top && top->view())
        top->view()->hide();
}

// Places an answer by the category name the source reports. A list named as kCPMPandoraBrowse
// unwinds to the root and fills the genre list; one named "Jazz", for example, goes to a stations
// page. Both paths end by showing the top page and removing the cover.
void ZQPandoraBrowseStackedViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The candidate is the page waiting for this answer. It is read before the pop and set again
    // afterwards, so the pop cannot lose it.
    Page kept = candidateItemViewController();
    popItemViewController();
    setCandidateItemViewController(kept);
    auto cpm = cpmSource();
    if (cpm && cpm->categoryName() == kCPMPandoraBrowse) {
        popToRootViewController();
        if (browserList())
            browserList()->didReceiveMusicList(speaker);
    } else {
        // A page already waiting is kept; one is made from the category name just when there is
        // none.
        if (!candidateItemViewController() && cpm)
            setCandidateItemViewController(itemSubListWithCategoryName(cpm->categoryName()));
        // The qualified call goes to ZQStackedViewController's handler and passes over any version
        // in the direct base.
        ZQStackedViewController::didReceiveMusicList(speaker);
    }
    // Undoes the hide in updateContentFromSpeaker(). The top page is looked up afresh, since the
    // steps above may have changed it.
    if (Page now = topViewController(); now && now->view())
        now->view()->show();
    ZQLoaderView::removeLoaderFromView(view());
}

// The name plays no part in the choice: each genre gets a new page of the same class.
std::shared_ptr<ZQCPMItemViewController> ZQPandoraBrowseStackedViewController::subControllerForCategoryName(const QString &)
{
    return std::make_shared<ZQPandoraSubItemViewController>(QString(kZQSubContentTableView));
}

// ---- the tab

ZQPandoraSearchStackedViewController::ZQPandoraSearchStackedViewController(QObject *parent)
    : ZQStackedViewController(parent)
{
    setClassName(QStringLiteral("ZQPandoraSearchStackedViewController"));
}

ZQPandoraSearchStackedViewController::~ZQPandoraSearchStackedViewController() = default;

// Null when there is no source or it is of another type, so each caller tests the result before
// use.
std::shared_ptr<ZQPandoraCPMSource> ZQPandoraSearchStackedViewController::pandoraSource()
{
    return std::dynamic_pointer_cast<ZQPandoraCPMSource>(source());
}

// Builds the tab from top to bottom: search area, browse row, then the page area, which takes all
// the height left. The content view and the control panel are set before the first page is pushed,
// and the search results are that first page.
void ZQPandoraSearchStackedViewController::loadView()
{
    ZQStackedViewController::loadView();
    view()->setWindowTitle(qm::localized("Create Station"));

    // The search area (the bar with the search field), the browse genre button's row, the pages.
    auto *frame = new QWidget;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_searchPanel = std::make_unique<ZQControlPanelViewController>(ZQControlPanelViewController::Search);
    m_searchArea = new QWidget;
    m_searchArea->setObjectName(QStringLiteral("searchArea"));
    qm::ui::fill(m_searchArea, m_searchPanel->view());
    column->addWidget(m_searchArea);
    m_browseView = new QWidget;
    m_browseView->setObjectName(QStringLiteral("browseView"));
    auto *browseRow = new QHBoxLayout(m_browseView);
    browseRow->setContentsMargins(12, 0, 12, 0);
    auto *browse = new QPushButton(qm::localized("Browse Genre Station"));
    browse->setObjectName(QStringLiteral("browseGenreButton"));
    browse->setFocusPolicy(Qt::NoFocus);
    browse->setFont(qm::ui::regularGuiFont(12));
    browse->setStyleSheet(QStringLiteral("QPushButton { color: rgba(255, 255, 255, 153); background: transparent;"
                                         " border: none; text-align: left; }"));
    // The click comes long after this method has ended, so the lambda captures the tab alone and
    // none of the locals.
    connect(browse, &QPushButton::clicked, this, [this] { browseGenreClicked(); });
    browseRow->addWidget(browse);
    browseRow->addStretch(1);
    m_browseGenreButton = browse;
    column->addWidget(m_browseView);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("contentView"));
    column->addWidget(content, 1);
    qm::ui::fill(view(), frame);
    setContentView(content);
    // The stack gets a plain pointer; m_searchPanel keeps the ownership, so the panel has to stay
    // alive as long as the stack uses it.
    setControlPanelViewController(m_searchPanel.get());

    m_pandoraSearchList = std::make_shared<ZQPandoraSearchItemViewController>(QString(kZQContentTableView));
    m_pandoraSearchList->setDelegate(this);
    m_pandoraBrowseList = std::make_shared<ZQPandoraBrowseStackedViewController>();
    m_pandoraBrowseList->setParentViewController(this);
    // Needs the control panel set above, because the placeholder goes to that panel's search
    // field.
    loadViewConnections();
    pushItemViewController(m_pandoraSearchList);
    // There are no results yet, so the page stays hidden until didSearchWithText() shows it.
    if (m_pandoraSearchList->view())
        m_pandoraSearchList->view()->hide();
    setConstraints(kSearchAreaHeight);

    // The observer runs from the main queue and may come up after the tab is gone, so it holds a
    // guarded pointer and tests it.
    QPointer<ZQPandoraSearchStackedViewController> self(this);
    m_backObserver = qm::NotificationCenter::defaultCenter().addObserver(
        QString(kPandoraBackPressedInBrowseList), nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
            if (self)
                self->backPressed();
        });
}

void ZQPandoraSearchStackedViewController::loadViewConnections()
{
    if (ZQControlPanelViewController *panel = controlPanelViewController(); panel && panel->searchField()) {
        const QString placeholder = qm::localized("Enter artist, genre, or track to create a station");
        panel->searchField()->setPlaceholderText(placeholder);
        panel->searchField()->setPlaceholder(placeholder);
    }
}

// Opens or closes both strips together: 52 makes each of them 52 high and visible, 104 in all,
// while 0 closes both and leaves the height to the pages.
void ZQPandoraSearchStackedViewController::setConstraints(int constant)
{
    m_searchHeightConstraint = constant;
    m_browseViewConstraint = constant;
    for (QWidget *area : {m_searchArea.data(), m_browseView.data()})
        if (area) {
            area->setFixedHeight(constant);
            area->setVisible(constant > 0);
        }
}

QWidget *ZQPandoraSearchStackedViewController::responderView() const
{
    // This method is const but the panel is asked for through a non-const pointer, hence the cast.
    // Nothing in the tab is changed here.
    auto *self = const_cast<ZQPandoraSearchStackedViewController *>(this);
    ZQControlPanelViewController *panel = self->controlPanelViewController();
    return panel ? panel->searchField() : nullptr;
}

// Brings the field back in step with the source after an answer, a change of tab or a step back.
// Without a Pandora source the text becomes empty.
void ZQPandoraSearchStackedViewController::refillSearchField()
{
    ZQControlPanelViewController *panel = controlPanelViewController();
    if (!panel || !panel->searchField())
        return;
    auto pandora = pandoraSource();
    panel->searchField()->setText(pandora ? pandora->searchQueryText() : QString());
    // Enabling comes before the focus, since a disabled widget cannot take the keyboard focus.
    panel->searchField()->setEnabled(true);
    panel->searchField()->setFocus(Qt::OtherFocusReason);
}

void ZQPandoraSearchStackedViewController::didSelectItemViewController()
{
    ZQLoaderView::removeLoaderFromView(view());
    // The source's text is cleared before updateContentFromSpeaker(), which copies it into the
    // field. The other way round the old search would show up again.
    if (auto pandora = pandoraSource()) {
        pandora->setSearchQueryText(QString());
        pandora->setCurrentRadioList({});
    }
    updateContentFromSpeaker(selectedSpeaker());
}

void ZQPandoraSearchStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    // Can be called before the tab was ever shown; the pages and the field exist once the view has
    // been loaded.
    loadViewIfNeeded();
    if (m_pandoraSearchList && m_pandoraSearchList->view())
        m_pandoraSearchList->view()->hide();
    refillSearchField();
}

// An empty text hides the results and sends nothing. Any other text shows the results page, locks
// the field and puts the cover up before the request goes out, so the waiting state is in place
// when the answer arrives.
void ZQPandoraSearchStackedViewController::didSearchWithText(const QString &text)
{
    if (text.isEmpty()) {
        if (m_pandoraSearchList && m_pandoraSearchList->view())
            m_pandoraSearchList->view()->hide();
        return;
    }
    if (m_pandoraBrowseList && m_pandoraBrowseList->view())
        m_pandoraBrowseList->view()->hide();
    if (m_pandoraSearchList && m_pandoraSearchList->view())
        m_pandoraSearchList->view()->show();
    ZQControlPanelViewController *panel = controlPanelViewController();
    // The loader's callback may run after the field was destroyed, so it keeps a guarded pointer
    // and not a plain one.
    QPointer<QLineEdit> field = panel ? panel->searchField() : nullptr;
    if (field)
        field->setEnabled(false);
    // Covers the case without an answer. When an answer does come, refillSearchField() unlocks the
    // field instead.
    ZQLoaderView::showLoaderOnView(view(), [field] {
        if (field) {
            field->setEnabled(true);
            field->setFocus(Qt::OtherFocusReason);
        }
    });
    if (auto pandora = pandoraSource())
        pandora->searchQuery(text, 0, kSearchCount);
}

// Forgets the search in the source, so a later refill does not bring the text back. The field
// itself is not touched here.
void ZQPandoraSearchStackedViewController::didCancelSearch()
{
    if (auto pandora = pandoraSource()) {
        pandora->setSearchQueryText(QString());
        pandora->setCurrentRadioList({});
    }
    if (m_pandoraSearchList && m_pandoraSearchList->view())
        m_pandoraSearchList->view()->hide();
}

void ZQPandoraSearchStackedViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The base passes on the answer first; then the field gets its text, its enabled state and the
    // focus back.
    ZQStackedViewController::didReceiveMusicList(speaker);
    refillSearchField();
}

void ZQPandoraSearchStackedViewController::browseGenreClicked()
{
    if (!m_pandoraBrowseList)
        return;
    pushItemViewController(m_pandoraBrowseList);
    // A search or an earlier backPressed() may have hidden this view, so pushing it is not enough.
    if (m_pandoraBrowseList->view())
        m_pandoraBrowseList->view()->show();
    // Sends the genre request; the browser hides its top page until the answer.
    m_pandoraBrowseList->didSelectItemViewController();
    setConstraints(0);
}

// The way back from genres to searching: the browser is popped and hidden, the results are hidden
// and both strips open again. The source's search text is not cleared here, so the field shows the
// last search.
void ZQPandoraSearchStackedViewController::backPressed()
{
    popItemViewController();
    updateContentFromSpeaker(selectedSpeaker());
    if (m_pandoraBrowseList && m_pandoraBrowseList->view())
        m_pandoraBrowseList->view()->hide();
    setConstraints(kSearchAreaHeight);
}
