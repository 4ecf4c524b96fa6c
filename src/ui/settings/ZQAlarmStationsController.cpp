/*
 * Lets the user browse a speaker's TuneIn folders in a modal window and hands the chosen station
 * to an alarm editor. Clicks on a page go to the stack, which sends the browse commands; the list
 * itself comes back later as a notification, and only then is a page pushed or popped and filled
 * from the source's current list. A click on a station asks the speaker for its details, and the
 * window enables OK when they arrive. Both kinds of answer are matched against the chooser's own
 * speaker, because the observers hear all speakers. Loader, waiting page and back step flag must
 * be settled together whenever an answer or refusal comes.
 */
#include "ui/settings/ZQAlarmStationsController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/NavigationStack.h"
#include "ui/settings/ZQSettingsWindowLook.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/services/ZQNoAnswerView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQWindow.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kStationsWindowWidth = 420;
constexpr int kStationsWindowHeight = 460;
// The number of entries asked for, from index 0, when a folder is opened or a back step is made.
// The main list is asked for with a count of 0 instead.
constexpr quint64 kStationsPageCount = 40;
constexpr char kAskingStationData[] = QT_TRID_NOOP("Asking the speaker for this station…");
constexpr char kNoStationData[] = QT_TRID_NOOP("The speaker did not answer. Click the station again, or choose another.");
constexpr char kRefusedStationData[] = QT_TRID_NOOP("The speaker could not give this station. Choose another.");

// Makes one text line of a cell. Scrolling is switched off because a cell is a shared stamp drawn
// for many rows, so it has no running state of its own per row.
ZQScrollingTextView *stationsCellText(QWidget *parent, const char *name, const QColor &color, int points)
{
    auto *text = new ZQScrollingTextView(parent);
    text->setObjectName(QString::fromLatin1(name));
    text->setAnimationRequired(false);
    text->setTextColor(color);
    text->setTextFont(qm::ui::regularGuiFont(points));
    return text;
}

} // namespace

// ---- cells

ZQAlarmStationMainContentTableViewCell::ZQAlarmStationMainContentTableViewCell(QWidget *parent)
    : QWidget(parent), m_stationNameLabel(stationsCellText(this, "stationNameLabel", Qt::white, 12)),
      m_stationIcon(new QLabel(this))
{
    setObjectName(QString::fromLatin1(kIdentifier));
    m_stationIcon->setObjectName(QStringLiteral("stationIcon"));
    m_stationIcon->setFixedSize(24, 24);
    m_stationIcon->setScaledContents(true);
    m_stationIcon->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("tunein_icon"))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->addWidget(m_stationIcon);
    row->addWidget(m_stationNameLabel, 1);
}

// The radio button takes no focus and has no handler: it only displays the row's selection, which
// the table owns and cellForRow copies in before each draw.
ZQAlarmStationTableCellView::ZQAlarmStationTableCellView(QWidget *parent)
    : QWidget(parent), m_stationNameLabel(stationsCellText(this, "stationNameLabel", Qt::white, 12)),
      m_currentRadioTrackLabel(stationsCellText(this, "currentRadioTrackLabel", qm::ui::rgb255(150, 150, 150), 10)),
      m_selectionButton(new QRadioButton(this))
{
    setObjectName(QString::fromLatin1(kIdentifier));
    m_selectionButton->setObjectName(QStringLiteral("selectionButton"));
    m_selectionButton->setFocusPolicy(Qt::NoFocus);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_stationNameLabel);
    texts->addWidget(m_currentRadioTrackLabel);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 10, 2);
    row->addLayout(texts, 1);
    row->addWidget(m_selectionButton);
}

bool ZQAlarmStationTableCellView::selected() const
{
    return m_selectionButton->isChecked();
}

void ZQAlarmStationTableCellView::setSelected(bool selected)
{
    m_selectionButton->setChecked(selected);
}

ZQAlarmBackTableViewCell::ZQAlarmBackTableViewCell(QWidget *parent)
    : QWidget(parent), m_backLabel(stationsCellText(this, "backLabel", qm::ui::accentBlueColor(), 12))
{
    setObjectName(QString::fromLatin1(kIdentifier));
    auto *arrow = new QLabel(QStringLiteral("<"), this);
    qm::ui::setTextColor(arrow, qm::ui::accentBlueColor());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->addWidget(arrow);
    row->addWidget(m_backLabel, 1);
}

// ---- page

ZQAlarmStationsViewController::ZQAlarmStationsViewController(QObject *parent) : ZQItemViewController(parent)
{
    setClassName(QStringLiteral("ZQAlarmStationsViewController"));
}

// The table was given this object as data source and delegate, so both are taken back here; a
// table that outlives the page would otherwise call into a destroyed object.
ZQAlarmStationsViewController::~ZQAlarmStationsViewController()
{
    if (m_contentTableView) {
        m_contentTableView->setDataSource(nullptr);
        m_contentTableView->setDelegate(nullptr);
    }
}

// Null when no delegate is set or when it does not implement the page's interface. The click
// handlers test for this and then do nothing.
ZQAlarmStationsViewControllerDelegate *ZQAlarmStationsViewController::delegate() const
{
    return dynamic_cast<ZQAlarmStationsViewControllerDelegate *>(m_delegate.data());
}

// Builds the table and the three cells that cellForRow fills. The cells are children of the page,
// which owns them, and are connected to the table only through the data source and delegate calls.
void ZQAlarmStationsViewController::loadView()
{
    auto *page = new QWidget;
    page->setObjectName(className());
    m_contentTableView = new ZQCustomMenuTableView;
    m_contentTableView->setObjectName(QStringLiteral("contentTableView"));
    m_contentTableView->horizontalHeader()->hide();
    m_contentTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_contentTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_contentTableView->setRowHeight(kRowHeight);
    qm::ui::fill(page, m_contentTableView);
    // One cell per kind, filled for the row being drawn.
    m_mainContentCell = new ZQAlarmStationMainContentTableViewCell(page);
    m_stationCell = new ZQAlarmStationTableCellView(page);
    m_backCell = new ZQAlarmBackTableViewCell(page);
    // The cells serve only as pictures for the rows; left visible, they would show up as ordinary
    // child widgets on top of the page.
    for (QWidget *cell : std::initializer_list<QWidget *>{m_mainContentCell, m_stationCell, m_backCell})
        cell->hide();
    m_contentTableView->setDataSource(this);
    m_contentTableView->setDelegate(this);
    connect(m_contentTableView, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { didClickTableViewRow(index.row()); });
    // A double click also produces a plain click first, so both handlers run for it. They are
    // written to stand that: the first click on a folder only marks it, and the second opens it.
    m_contentTableView->setDoubleAction([this](ZQSectionedTableView *table) { didDoubleClickTableViewRow(table->clickedRow()); });
    setView(page);
}

QWidget *ZQAlarmStationsViewController::responderView() const
{
    return m_contentTableView;
}

// Maps a table row to a list entry. With the back row shown, row 0 is no entry and the rest shift
// by one: row 3 is entry 2. Without it, row 3 is entry 3. Null for the back row and for negative
// rows.
std::shared_ptr<ZQMusicItem> ZQAlarmStationsViewController::itemAtRow(int row) const
{
    if (row < 0 || (m_backEnabled && isFirstRow(row)))
        return nullptr;
    return zqMusicItemAt(contentItems(), m_backEnabled ? row - 1 : row);
}

// Must agree with the shift in itemAtRow: 5 entries make 6 rows with a back row and 5 without.
int ZQAlarmStationsViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(contentItems().size()) + (m_backEnabled ? 1 : 0);
}

// Fills the shared cell of the row's kind and returns it. The result holds good only until the
// next call, which may refill the same widget, so callers must draw it at once and not keep it.
// Every text and colour has to be set on each call, or a row would show what the row before it
// left behind.
QWidget *ZQAlarmStationsViewController::cellForRow(int row)
{
    if (row < 0 || row >= numberOfRowsInTableView(m_contentTableView))
        return nullptr;
    if (m_backEnabled && isFirstRow(row)) {
        const auto tuneIn = std::dynamic_pointer_cast<ZQCPMSource>(source());
        // The back row shows the name of the category the source is in now; a source of another
        // type leaves the text blank but keeps the row clickable.
        m_backCell->backLabel()->setText(tuneIn ? tuneIn->categoryName() : QString());
        return m_backCell;
    }
    const auto item = itemAtRow(row);
    if (!item)
        return nullptr;
    if (item->isContainerType()) {
        m_mainContentCell->stationNameLabel()->setText(item->title());
        return m_mainContentCell;
    }
    m_stationCell->stationNameLabel()->setText(item->title());
    m_stationCell->currentRadioTrackLabel()->setText(item->artist());
    const bool selected = m_contentTableView->isRowSelected(row);
    m_stationCell->setSelected(selected);
    // The grey of the line below the title vanishes in the selection's blue.
    m_stationCell->currentRadioTrackLabel()->setTextColor(selected ? QColor(255, 255, 255, 215)
                                                                    : qm::ui::rgb255(150, 150, 150));
    // This runs on each draw, so the set limits the thumbnail request to one per entry for as long
    // as the list stays.
    if (!m_thumbnailsAsked.contains(item.get())) {
        m_thumbnailsAsked.insert(item.get());
        ZQMusicItem::requestAlbumThumbnailForItem(item, [](const QImage &) {});
    }
    return m_stationCell;
}

void ZQAlarmStationsViewController::reloadContent(const QVariantList &items)
{
    // The set holds plain addresses. A new list may have entries at addresses the old ones used,
    // and those would be taken for already asked, so it is emptied before the new list comes in.
    m_thumbnailsAsked.clear();
    ZQItemViewController::reloadContent(items);
}

QWidget *ZQAlarmStationsViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    return cellForRow(row);
}

std::shared_ptr<qm::ui::TableRowView> ZQAlarmStationsViewController::tableViewRowViewForRow(ZQSectionedTableView *, int)
{
    // Rows show their selection in the station cell's radio button only.
    auto rowView = std::make_shared<qm::ui::TableRowView>();
    rowView->setBackgroundColor(Qt::transparent);
    return rowView;
}

void ZQAlarmStationsViewController::tableViewSelectionDidChange(ZQSectionedTableView *table)
{
    // Selection is drawn inside the cells, so both the row that lost it and the row that gained it
    // need redrawing; the whole viewport is repainted for that.
    table->viewport()->update();
}

// One click: the back row steps up, a station is marked and its details are asked for. A folder is
// only marked, since didChooseStation ignores containers; opening it takes the double click.
void ZQAlarmStationsViewController::didClickTableViewRow(int row)
{
    ZQAlarmStationsViewControllerDelegate *stack = delegate();
    if (!stack)
        return;
    if (m_backEnabled && isFirstRow(row)) {
        stack->didClickBackButton();
        return;
    }
    const auto item = itemAtRow(row);
    if (!item)
        return;
    stack->didHighlightMusicItem(item);
    stack->didChooseStation(item);
}

// Opens a folder, or steps up from the back row. The step up may already be under way from the
// first click of the pair, and the stack drops the repeat.
void ZQAlarmStationsViewController::didDoubleClickTableViewRow(int row)
{
    ZQAlarmStationsViewControllerDelegate *stack = delegate();
    if (!stack || row < 0)
        return;
    if (m_backEnabled && isFirstRow(row)) {
        stack->didClickBackButton();
        return;
    }
    const auto item = itemAtRow(row);
    if (item && item->isContainerType()) {
        stack->didChooseMusicItem(item);
        // The page stays beneath the one that will be pushed, so its selection is cleared now and
        // it comes back with no row marked after a back step.
        m_contentTableView->deselectAll();
        return;
    }
    qm::log(QStringLiteral("Music item is nil. Unable to get station data"));
}

// ---- stack

ZQAlarmStationStackedViewController::ZQAlarmStationStackedViewController(QObject *parent) : ZQStackedViewController(parent)
{
    setClassName(QStringLiteral("ZQAlarmStationStackedViewController"));
}

ZQAlarmStationStackedViewController::~ZQAlarmStationStackedViewController()
{
    m_tokens.clear();
}

void ZQAlarmStationStackedViewController::loadView()
{
    ZQStackedViewController::loadView();
    // The root page waits for the first list.
    setCandidateItemViewController(alarmStationsViewControllerBackEnabled(false));
}

// The view is loaded first because loadView also prepares the root page as candidate; without a
// candidate the first list would be dropped as one nobody asked for.
void ZQAlarmStationStackedViewController::initWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    loadViewIfNeeded();
    setSpeaker(speaker);
    if (const auto source = tuneIn())
        source->setSpeaker(speaker);
}

// Setting an equal speaker again changes nothing, even when it is a different object. Otherwise
// the old observers go before the new ones are added, so that one notification is not handled
// twice. The speaker is held weakly: the stack does not keep it alive, and code using it must
// expect null.
void ZQAlarmStationStackedViewController::setSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto current = m_speaker.lock();
    if (current == speaker || (current && speaker && current->isEqualToSpeaker(*speaker)))
        return;
    m_tokens.clear();
    m_speaker = speaker;
    QPointer<ZQAlarmStationStackedViewController> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    // No sender is named here, so lists of all speakers arrive; isOwnSpeaker sorts them. The
    // guarded pointer covers a call still queued on the main queue when the stack is destroyed.
    m_tokens.push_back(center.addObserver(kCPMTuneInRadioListNotification, nullptr, &qm::mainQueue(),
                                          [self](const qm::Notification &n) {
                                              if (self)
                                                  self->reloadContent(n);
                                          }));
    m_tokens.push_back(center.addObserver(kCPMTuneInRadioListErrorNotification, nullptr, &qm::mainQueue(),
                                          [self](const qm::Notification &n) {
                                              if (self)
                                                  self->reloadContentError(n);
                                          }));
}

// Looked up afresh on each call, so a speaker that has gone or has no TuneIn source gives null and
// nothing stale is kept. Callers test the result before sending a command.
std::shared_ptr<ZQTuneInCPMSource> ZQAlarmStationStackedViewController::tuneIn() const
{
    const auto target = m_speaker.lock();
    const auto set = target ? target->cpmSources() : nullptr;
    return set ? std::dynamic_pointer_cast<ZQTuneInCPMSource>(set->sourceWithIdentifier(ZQSourceIDTuneIn)) : nullptr;
}

std::shared_ptr<ZQSource> ZQAlarmStationStackedViewController::source()
{
    return tuneIn();
}

// Makes a page ready to be pushed, with its view loaded. The back row must be set before the page
// is first drawn, as it decides how rows map to entries. The root page has none; folder pages do.
std::shared_ptr<ZQAlarmStationsViewController> ZQAlarmStationStackedViewController::alarmStationsViewControllerBackEnabled(bool backEnabled)
{
    auto page = std::make_shared<ZQAlarmStationsViewController>();
    page->setDelegate(this);
    page->setBackEnabled(backEnabled);
    page->loadViewIfNeeded();
    return page;
}

ZQAlarmStationsViewController *ZQAlarmStationStackedViewController::topPage() const
{
    return dynamic_cast<ZQAlarmStationsViewController *>(topViewController().get());
}

// The widget that loader and no-answer notices cover: the page on top, or the stack's own view
// while no page has been pushed yet. The result changes with each push and pop.
QWidget *ZQAlarmStationStackedViewController::lockedView()
{
    if (ZQAlarmStationsViewController *top = topPage(); top && top->view())
        return top->view();
    return view();
}

// Covers the current page while an answer is awaited; `again` repeats the request if the user asks
// for it after a timeout. Old no-answer notices are removed from both the page and the stack's
// view, since either may have been the covered one before. The callers' `again` functions hold a
// bare `this`, which is sound only because `self` is tested right before they run.
void ZQAlarmStationStackedViewController::showLoader(std::function<void()> again)
{
    QPointer<ZQAlarmStationStackedViewController> self(this);
    QPointer<QWidget> locked = lockedView();
    ZQNoAnswerView::removeFromView(locked);
    ZQNoAnswerView::removeFromView(view());
    // No answer in time: a back step may be asked for again, and the page says why it stays.
    ZQLoaderView::showLoaderOnView(locked, [self, locked, again] {
        if (!self)
            return;
        self->m_backStepOut = false;
        ZQNoAnswerView::showOnView(locked, [self, again] {
            if (self)
                again();
        });
    });
}

// Has to run before a push or pop. It finds the covered page as the one on top, so after a push it
// would look at the new page and leave the loader on the old one.
void ZQAlarmStationStackedViewController::hideLoader()
{
    ZQLoaderView::removeLoaderFromView(lockedView());
    ZQNoAnswerView::removeFromView(lockedView());
    if (view() != lockedView()) {
        ZQLoaderView::removeLoaderFromView(view());
        ZQNoAnswerView::removeFromView(view());
    }
}

// Asks for the main TuneIn list. The root page is not shown here: it waits as candidate until
// reloadContent pushes it. The same method serves as its own retry.
void ZQAlarmStationStackedViewController::didSelectItemViewController()
{
    showLoader([this] { didSelectItemViewController(); });
    if (const auto source = tuneIn())
        source->browseMainFromIndex(0, 0, kCPMTuneInBrowseModeMain);
}

void ZQAlarmStationStackedViewController::didHighlightMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    m_selectedMusicItem = item;
}

// Asks the speaker for the station's details, which come back to the window and not to this stack.
// The window is told only if a request really went out; a null item, a folder or a missing speaker
// starts no wait.
void ZQAlarmStationStackedViewController::didChooseStation(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item || item->isContainerType())
        return;
    m_selectedMusicItem = item;
    if (const auto target = speaker()) {
        target->getStationData(item->contentId());
        if (auto *chooser = dynamic_cast<ZQAlarmStationStackedViewControllerDelegate *>(m_delegate.data()))
            chooser->stationDataAsked();
    }
}

// Opens a folder in two steps: the request goes out and a new page is set as candidate, while the
// present page stays visible under its loader. Only the answer pushes the new page, so a refusal
// leaves the user where they were.
void ZQAlarmStationStackedViewController::didChooseMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    m_selectedMusicItem = item;
    // The loader goes up while the present page is still on top, so that is the page it covers.
    showLoader([this, item] { didChooseMusicItem(item); });
    if (!item || !item->isContainerType())
        return;
    if (const auto source = tuneIn())
        source->selectRadioListWithContentId(item->contentId(), 0, kStationsPageCount, kCPMTuneInBrowseModeMain);
    setCandidateItemViewController(alarmStationsViewControllerBackEnabled(true));
}

// Asks for the list one level up and marks the top page for popping. The page stays until the list
// arrives, when reloadContent pops it and fills the one beneath. The flag set here is lowered by
// the answer, the refusal or the loader's timeout, and the timeout case is what lets the retry
// pass the check at the start.
void ZQAlarmStationStackedViewController::didClickBackButton()
{
    // The second click of a double click on the back row: its step is already on its way.
    if (m_backStepOut)
        return;
    m_backStepOut = true;
    if (const auto source = tuneIn())
        source->selectUpperRadioListFromIndex(0, kStationsPageCount, kCPMTuneInBrowseModeMain);
    if (ZQAlarmStationsViewController *top = topPage())
        top->setWillBePoped(true);
    showLoader([this] { didClickBackButton(); });
    // The station whose details may be loaded belongs to the page being left, so the window is
    // told to disable OK.
    if (auto *chooser = dynamic_cast<ZQAlarmStationStackedViewControllerDelegate *>(m_delegate.data()))
        chooser->selectedStationItem(false);
}

void ZQAlarmStationStackedViewController::didClickBackButtonWithSender()
{
    if (m_navigationController)
        m_navigationController->popView();
}

// Compares by speaker equality and not by address, since the same speaker may be represented by
// another object. A missing sender or a speaker that has gone counts as foreign.
bool ZQAlarmStationStackedViewController::isOwnSpeaker(const qm::Notification &notification) const
{
    const auto posted = notification.objectAs<ZQSpeaker>();
    const auto own = speaker();
    if (posted && own && posted->isEqualToSpeaker(*own))
        return true;
    qm::log(QStringLiteral("Posted speker is not equal to selected one in alarm list."));
    return false;
}

// Decides from the stack's own state what a list answers: a waiting candidate means a folder or
// the root was asked for and is pushed; a top page marked for popping means a back step. The
// candidate is tested first. With neither, the list is left alone, so the visible page is not
// overwritten by it.
void ZQAlarmStationStackedViewController::reloadContent(const qm::Notification &notification)
{
    if (!isOwnSpeaker(notification))
        return;
    hideLoader();
    m_backStepOut = false;
    if (const Page candidate = candidateItemViewController())
        pushItemViewController(candidate);
    else if (ZQAlarmStationsViewController *top = topPage(); top && top->willBePoped())
        popItemViewController();
    else
        return; // a list nobody asked for
    // Read after the push or pop, so the list goes into the page that is now on top. Without a
    // source the page is filled with an empty list.
    const auto source = tuneIn();
    if (ZQAlarmStationsViewController *top = topPage())
        top->reloadContent(zqValuesFromMusicItems(source ? source->currentRadioList() : ZQMusicItemList()));
}

void ZQAlarmStationStackedViewController::reloadContentError(const qm::Notification &notification)
{
    if (!isOwnSpeaker(notification))
        return;
    // The first list refused: a speaker that browses TuneIn only while playing from it is
    // switched to TuneIn, once, and asked again.
    if (!topPage() && !m_selectedTuneIn && candidateItemViewController()) {
        // Set before asking again, so a second refusal falls through to the code below instead of
        // looping. Returning early here also keeps the candidate and the loader in place for the
        // second answer.
        m_selectedTuneIn = true;
        if (const auto target = speaker())
            target->selectTuneIn();
        if (const auto source = tuneIn())
            source->browseMainFromIndex(0, 0, kCPMTuneInBrowseModeMain);
        return;
    }
    // The waiting page is dropped, or the next list to arrive would push it. The page on top keeps
    // its list and can be used again.
    setCandidateItemViewController(nullptr);
    hideLoader();
    m_backStepOut = false;
}

// ---- window

ZQAlarmStationsController::ZQAlarmStationsController(QObject *parent) : ZQShellComponent(parent)
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQAlarmStationsController"));
    setView(m_window);
    windowDidLoad();
}

// The observer goes first so that no details are delivered during teardown, then the stack, which
// has this object as its delegate.
ZQAlarmStationsController::~ZQAlarmStationsController()
{
    m_stationDataToken.reset();
    m_stack.reset();
}

// Builds the window from top to bottom, then the stack, and sends the first request. The stack
// must have its speaker, which also loads its view, before that view can be placed in the main
// view and before anything is asked for.
void ZQAlarmStationsController::windowDidLoad()
{
    m_window->customize();
    const ZQSettingsWindowLook::ColumnContent made = ZQSettingsWindowLook::makeColumnContent();
    QWidget *content = made.content;
    QVBoxLayout *column = made.column;
    m_windowTitle = new QLabel(content);
    m_windowTitle->setObjectName(QStringLiteral("windowTitle"));
    m_windowTitle->setTextFormat(Qt::PlainText);
    m_windowTitle->setAlignment(Qt::AlignCenter);
    m_windowTitle->setContentsMargins(0, 8, 0, 8);
    QFont titleFont = m_windowTitle->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    m_windowTitle->setFont(titleFont);
    qm::ui::setTextColor(m_windowTitle, Qt::white);
    column->addWidget(m_windowTitle);
    m_navigationController = new qm::ui::NavigationStack(content);
    m_navigationController->setObjectName(QStringLiteral("navigationController"));
    m_mainView = new QWidget;
    m_mainView->setObjectName(QStringLiteral("mainView"));
    m_navigationController->setRootView(m_mainView);
    column->addWidget(m_navigationController, 1);
    m_buttonBackgroundView = new ZQCustomColorView(content);
    m_buttonBackgroundView->setObjectName(QStringLiteral("buttonBackgroundView"));
    m_buttonBackgroundView->setAutoFillBackground(true);
    auto *strip = new QVBoxLayout(m_buttonBackgroundView);
    strip->setContentsMargins(12, 8, 12, 10);
    strip->setSpacing(6);
    // What the chooser waits for, and how a wait ended: a line of its own over the buttons.
    auto *status = new QHBoxLayout;
    m_statusSpinner = ZQLoaderView::loadingImageViewWithSize(QSize(16, 16));
    m_statusSpinner->setParent(m_buttonBackgroundView);
    m_statusSpinner->setFixedSize(16, 16);
    m_statusSpinner->hide();
    status->addWidget(m_statusSpinner);
    m_statusLabel = new QLabel(m_buttonBackgroundView);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setWordWrap(true);
    qm::ui::setTextColor(m_statusLabel, qm::ui::rgb255(60, 60, 60));
    // Room for two lines at all times: the page above does not jump when words come.
    m_statusLabel->setFixedHeight(2 * m_statusLabel->fontMetrics().lineSpacing() + 2);
    status->addWidget(m_statusLabel, 1);
    strip->addLayout(status);
    auto *buttons = new QHBoxLayout;
    strip->addLayout(buttons);
    m_cancelButton = new QPushButton(m_buttonBackgroundView);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_okButton = new QPushButton(m_buttonBackgroundView);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    column->addWidget(m_buttonBackgroundView);
    m_window->setContentView(content);
    // The status line's fixed height and the strip's spacing of 6 are added to the base height, so
    // the list does not lose that room to the status line.
    m_window->resize(kStationsWindowWidth,
                     kStationsWindowHeight + m_window->titleBarHeight() + m_statusLabel->height() + 6);
    connect(m_okButton, &QPushButton::clicked, this, [this] { okButtonAction(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { closeWindow(); });

    // The speaker is taken once, at opening. Browsing and the check of station details both go by
    // it, whatever is selected elsewhere afterwards.
    const auto selected = ZQItemViewController::selectedSpeaker();
    m_speaker = selected;
    localizeLabels();
    // Browsing does not switch the speaker to TuneIn: the TuneIn list commands need no switch.
    m_stack = std::make_shared<ZQAlarmStationStackedViewController>();
    m_stack->initWithSpeaker(selected);
    m_stack->setNavigationController(m_navigationController);
    qm::ui::fill(m_mainView, m_stack->view());
    m_stack->didSelectItemViewController();
    m_stack->setDelegate(this);
    QPointer<ZQAlarmStationsController> self(this);
    m_stationDataToken = qm::NotificationCenter::defaultCenter().addObserver(
        kCPMStationDataNotification, nullptr, &qm::mainQueue(), [self](const qm::Notification &n) {
            if (self)
                self->didReceiveStationData(n);
        });
    QPalette palette = m_buttonBackgroundView->palette();
    const QColor grey = QColor::fromRgbF(0.9647, 0.9647, 0.9647, 1.0);
    palette.setColor(QPalette::Window, grey);
    m_buttonBackgroundView->setPalette(palette);
    m_buttonBackgroundView->setBackgroundColor(grey);
    // Nothing has been chosen yet; the first accepted station details switch OK on.
    m_okButton->setEnabled(false);
    showStatus(QString(), false);
}

void ZQAlarmStationsController::localizeLabels()
{
    m_okButton->setText(qm::localized("COM_TV_SID_OK"));
    m_cancelButton->setText(qm::localized("COM_SID_CANCEL"));
    m_windowTitle->setText(qm::localized("HTS_SID_STATION"));
    // Named for the window manager too; the heading inside shows it already.
    m_window->setWindowTitle(m_windowTitle->text());
    m_window->titleBar()->setDrawsTitle(false);
}

void ZQAlarmStationsController::showStatus(const QString &text, bool waiting)
{
    m_statusLabel->setText(text);
    m_statusSpinner->setVisible(waiting);
}

// Starts a wait with a number of its own. Timers are not cancelled; each compares its number when
// it fires. If a second station is clicked during wait 1, m_waitingFor becomes 2, so timer 1 finds
// 2 and returns, while timer 2 may still report the silence. A value of 0 means that no wait is
// open.
void ZQAlarmStationsController::stationDataAsked()
{
    // The fields still hold the previous station, so OK is disabled until the details of the newly
    // clicked one are in.
    m_okButton->setEnabled(false);
    showStatus(qm::localized(kAskingStationData), true);
    const quint64 wait = ++m_waits;
    m_waitingFor = wait;
    QPointer<ZQAlarmStationsController> self(this);
    qm::mainQueue().after(kStationDataTimeout, [self, wait] {
        if (!self || self->m_waitingFor != wait)
            return;
        self->m_waitingFor = 0;
        qm::log(QStringLiteral("No station details came within %1 s").arg(kStationDataTimeout.count() / 1000));
        self->showStatus(qm::localized(kNoStationData), false);
    });
}

// Returns once closeWindow has ended the modal run, by OK or by Cancel.
void ZQAlarmStationsController::runStationsWindow()
{
    if (m_window)
        m_window->runModal();
}

// Takes over a station only when the speaker is this chooser's, the status is OK and a station is
// present. The four fields are filled together before OK is enabled, so OK never passes a mix of
// two stations. The open wait is not a condition: details arriving after the timeout still count
// and replace its message.
void ZQAlarmStationsController::didReceiveStationData(const qm::Notification &notification)
{
    // Details of a station another window asked another speaker for are not this chooser's.
    const auto posted = notification.objectAs<ZQSpeaker>();
    const auto own = speaker();
    if (!posted || !own || !posted->isEqualToSpeaker(*own))
        return;
    const auto station = notification.userInfo.value(kZQResponseAlarmStationKey).value<std::shared_ptr<ZQStation>>();
    if (notification.userInfo.value(kZQResponseDataStatusKey).toString() != kZQResponseDataStatusOk || !station) {
        qm::log(QStringLiteral("Failed to get tune in station data."));
        // OK keeps its state (a station chosen before stays chosen); the wait ends with why.
        m_waitingFor = 0;
        showStatus(qm::localized(kRefusedStationData), false);
        return;
    }
    m_waitingFor = 0;
    showStatus(QString(), false);
    m_titleString = station->title();
    m_descriptionString = station->stationDescription();
    m_thumbnailUrl = station->thumbnail();
    m_stationUrl = station->stationURL();
    m_okButton->setEnabled(true);
}

void ZQAlarmStationsController::selectedStationItem(bool selected)
{
    m_okButton->setEnabled(selected);
    if (!selected) {
        // A back step: the station asked about is no longer on the page.
        m_waitingFor = 0;
        showStatus(QString(), false);
    }
}

// Passes on the fields of the last accepted station. Without an editor to receive them, the window
// stays open.
void ZQAlarmStationsController::okButtonAction()
{
    auto *editor = dynamic_cast<ZQAlarmStationsControllerDelegate *>(m_delegate.data());
    if (!editor)
        return;
    // The editor may release this chooser while it handles the call, so the object is touched
    // afterwards only if it still exists.
    QPointer<ZQAlarmStationsController> self(this);
    editor->stationSelectedWithTitle(m_titleString, m_descriptionString, m_thumbnailUrl, m_stationUrl);
    // Told: the chooser ends its own run, and the editor drops it.
    if (self)
        closeWindow();
}

// Serves OK and Cancel alike, and tells the editor nothing, so Cancel leaves the alarm's station
// as it was. The modal run is ended explicitly before the window is closed, and a window already
// hidden is not closed again.
void ZQAlarmStationsController::closeWindow()
{
    auto &modal = qm::ui::ModalRunner::instance();
    modal.stopModalFor(m_window);
    if (m_window && m_window->isVisible())
        m_window->close();
}
