/*
 * Provides the common ground of the list pages: items kept as variants, a view loaded once, a set
 * of ticked items, a sort by column and a cover for empty lists. What a page lacks itself, such as
 * its source, control panel or button states, it takes from its parent stack, and it passes
 * toolbar actions on to that stack. Without a parent those calls give null, zero or false, or do
 * nothing. Reloading stores the items first, then updates the cover, then the table.
 */
#include "ui/services/ZQItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Tag.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/tables/ZQSectionedTableView.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

// capView() searches for kCapViewTag while the cover marks itself with kTag. If the two differed,
// a cover could not be found again to be removed, and each empty reload would add one more.
static_assert(ZQCapView::kTag == kCapViewTag);

std::shared_ptr<ZQMusicItem> zqMusicItemFromValue(const QVariant &value)
{
    // canConvert() alone would also accept a type that merely converts, so the stored type must
    // match exactly. Other entries, such as text, give null.
    if (value.canConvert<std::shared_ptr<ZQMusicItem>>() && value.metaType() == QMetaType::fromType<std::shared_ptr<ZQMusicItem>>())
        return value.value<std::shared_ptr<ZQMusicItem>>();
    return nullptr;
}

std::shared_ptr<ZQMusicItem> zqMusicItemAt(const QVariantList &items, qsizetype index)
{
    // Indexes below zero or past the end give null, so a "no row" index of -1 can be passed
    // without a test.
    if (index < 0 || index >= items.size())
        return nullptr;
    return zqMusicItemFromValue(items.at(index));
}

QVariant zqValueFromMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    return QVariant::fromValue(item);
}

QVariantList zqValuesFromMusicItems(const ZQMusicItemList &items)
{
    QVariantList values;
    values.reserve(items.size());
    // A null item still gets a value, so the result has the same length and positions as the
    // input.
    for (const auto &item : items)
        values.append(zqValueFromMusicItem(item));
    return values;
}

// ---- ZQItemViewController

ZQItemViewController::ZQItemViewController(QObject *parent) : ZQShellComponent(parent) {}

ZQItemViewController::~ZQItemViewController() = default;

void ZQItemViewController::initWithParentViewController(ZQItemViewControllerParent *stack)
{
    // The view loads before the link to the stack is set, so on a page not linked earlier, code
    // run by loadView() or viewDidLoad() finds no parent.
    loadViewIfNeeded();
    setParentViewController(stack);
}

void ZQItemViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before loading starts, so a call that comes back here from loadView() or viewDidLoad()
    // returns at once and does not load again.
    m_viewLoaded = true;
    loadView();
    viewDidLoad();
}

void ZQItemViewController::loadView()
{
    auto *page = new QWidget;
    page->setObjectName(kZQEmptyView);
    setView(page);
}

std::shared_ptr<ZQSpeaker> ZQItemViewController::selectedSpeaker()
{
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

std::shared_ptr<ZQSource> ZQItemViewController::source()
{
    // The first source found is kept, even if the page later gets another parent. A null result is
    // not remembered, so the next call asks the parent again.
    if (!m_source) {
        if (auto *parent = parentViewController())
            m_source = parent->source();
    }
    return m_source;
}

ZQControlPanelViewController *ZQItemViewController::controlPanelViewController()
{
    // A panel set on the page itself wins over the parent's; setting null goes back to the
    // parent's.
    if (m_controlPanel)
        return m_controlPanel.data();
    auto *parent = parentViewController();
    return parent ? parent->controlPanelViewController() : nullptr;
}

void ZQItemViewController::setControlPanelViewController(ZQControlPanelViewController *panel)
{
    m_controlPanel = panel;
}

void ZQItemViewController::setSelectedItems(const ZQMusicItemList &items)
{
    // Nulls and repeats are dropped and the first occurrence keeps its place: A, null, B, A
    // becomes A, B. The stored list is emptied before the argument is read, so the argument must
    // not be that same list.
    m_selectedItems.clear();
    for (const auto &item : items)
        if (item && !m_selectedItems.contains(item))
            m_selectedItems.append(item);
}

void ZQItemViewController::toggleSelectedItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item)
        return;
    // Works on a copy, which also meets the need of setSelectedItems() for a list separate from
    // the stored one.
    ZQMusicItemList ticked = selectedItems();
    if (ticked.contains(item))
        ticked.removeAll(item);
    else
        ticked.append(item);
    setSelectedItems(ticked);
}

ZQItemViewControllerParent *ZQItemViewController::parentViewController() const
{
    return m_parent ? m_parentLink : nullptr;
}

void ZQItemViewController::setParentViewController(ZQItemViewControllerParent *stack)
{
    m_parentLink = stack;
    // The same stack is held twice: as the interface that is called and as the QObject that
    // parentViewController() tests before giving the interface out. A stack that is not a QObject
    // is refused, leaving both null.
    m_parent = dynamic_cast<QObject *>(stack);
    if (!m_parent)
        m_parentLink = nullptr;
}

void ZQItemViewController::reloadContent(const QVariantList &items)
{
    // Stored before the cover and the table are updated, so both work from the new items.
    m_contentItems = items;
    if (shouldCheckReloadState())
        updateContentViewState(m_contentItems.isEmpty());
    QWidget *responder = responderView();
    // Grid pages (collection views) reset their content in their own reloadContent.
    if (auto *table = qobject_cast<ZQSectionedTableView *>(responder))
        table->reloadData();
}

QWidget *ZQItemViewController::capView() const
{
    QWidget *responder = responderView();
    QWidget *host = responder ? responder->parentWidget() : nullptr;
    if (!host)
        return nullptr;
    // The cover is a sibling of the responder view, so only the direct children of their common
    // parent are searched. A cover deeper down, belonging to another page, is not taken for this
    // one.
    for (QWidget *child : host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (qm::ui::tag(child) == kCapViewTag)
            return child;
    return nullptr;
}

void ZQItemViewController::updateContentViewState(bool show)
{
    QWidget *responder = responderView();
    QWidget *host = responder ? responder->parentWidget() : nullptr;
    if (!host)
        return;
    QWidget *cap = capView();
    if (!show) {
        if (cap) {
            cap->hide();
            // deleteLater() waits for the event loop, so until then the old cover would still be
            // found by capView(). Taking it out of the host now lets a request to show a cover in
            // the same pass put up a new one.
            cap->setParent(nullptr);
            cap->deleteLater();
        }
        return;
    }
    // Repeated empty reloads keep the one cover and do not stack another on it.
    if (cap)
        return;
    auto *cover = new ZQCapView;
    qm::ui::fill(host, cover);
    cover->raise();
    cover->show();
}

void ZQItemViewController::sortContentItems(const QVariantList &items, bool ascending, const QString &identifier,
                                            const SortCompletion &completion)
{
    // The completion is not called when the list is empty or its first entry is not a music item,
    // so a caller must not depend on being called back.
    if (items.isEmpty() || !zqMusicItemAt(items, 0))
        return;
    struct Entry
    {
        QVariant value;
        std::shared_ptr<ZQMusicItem> item;
    };
    // Each value is unpacked once, before sorting, and travels with its item, so the comparisons
    // need no conversion and the original values can be returned.
    std::vector<Entry> entries;
    entries.reserve(size_t(items.size()));
    for (const QVariant &value : items)
        entries.push_back({value, zqMusicItemFromValue(value)});

    // -1, 0, 1 for a before, equal to, after b by the column's key.
    auto compareKeys = [&identifier](const ZQMusicItem &a, const ZQMusicItem &b) -> int {
        // Compares by character code, so capitals come before small letters: "Zebra" (Z is 90)
        // sorts ahead of "apple" (a is 97).
        if (identifier == kSongColumnIdentifier)
            return a.title().compare(b.title(), Qt::CaseSensitive);
        if (identifier == kArtistColumnIdentifier)
            return a.artist().compare(b.artist(), Qt::CaseSensitive);
        if (identifier == kPlaytimeColumnIdentifier)
            return a.length() < b.length() ? -1 : (b.length() < a.length() ? 1 : 0);
        // For an unknown column all music items count as equal, and the stable sort leaves them in
        // their order.
        return 0;
    };
    // A strict weak ordering: music items before everything else, then by key in the direction.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        // This test ignores the direction, so entries that are not music stay at the end either
        // way. Song B, a text, Song A by title gives A, B, text ascending and B, A, text
        // descending. Two such entries compare false both ways and keep their order.
        if (!a.item || !b.item)
            return a.item && !b.item;
        const int order = compareKeys(*a.item, *b.item);
        // Descending tests for greater and does not negate the ascending result. Negation would
        // make equal keys come before each other, which std::stable_sort does not allow.
        return ascending ? order < 0 : order > 0;
    });
    QVariantList sorted;
    sorted.reserve(items.size());
    for (const Entry &entry : entries)
        sorted.append(entry.value);
    // The sorted list goes only to the completion; the page's own items are left unchanged.
    if (completion)
        completion(sorted);
}

#define QM_FORWARD_ACTION(call)                          \
    if (auto *parent = parentViewController())           \
        parent->call;

void ZQItemViewController::didSearchWithText(const QString &text) { QM_FORWARD_ACTION(didSearchWithText(text)) }
void ZQItemViewController::didCancelSearch() { QM_FORWARD_ACTION(didCancelSearch()) }
void ZQItemViewController::didClickAddToPlayList() { QM_FORWARD_ACTION(didClickAddToPlayList()) }
void ZQItemViewController::didClickAddToQueue() { QM_FORWARD_ACTION(didClickAddToQueue()) }
void ZQItemViewController::didClickDelete() { QM_FORWARD_ACTION(didClickDelete()) }
void ZQItemViewController::didClickPlay() { QM_FORWARD_ACTION(didClickPlay()) }
void ZQItemViewController::didClickRefresh() { QM_FORWARD_ACTION(didClickRefresh()) }
#undef QM_FORWARD_ACTION

bool ZQItemViewController::shouldShowSearchControls()
{
    auto *parent = parentViewController();
    return parent && parent->shouldShowSearchControls();
}

unsigned ZQItemViewController::playControlButtonsState()
{
    auto *parent = parentViewController();
    return parent ? parent->playControlButtonsState() : 0;
}

unsigned ZQItemViewController::deleteButtonState()
{
    auto *parent = parentViewController();
    return parent ? parent->deleteButtonState() : 0;
}

// ---- ZQCapView

ZQCapView::ZQCapView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZQCapView"));
    // The mark by which capView() recognises the cover among the host's children.
    qm::ui::setTag(this, kTag);
    // paintEvent() fills the whole area itself, so Qt need not paint a background first.
    setAutoFillBackground(false);
    m_infoTextField = new QLabel(this);
    m_infoTextField->setObjectName(QStringLiteral("infoTextField"));
    m_infoTextField->setAlignment(Qt::AlignCenter);
    // Shows the localized text literally, so characters that look like markup are not interpreted.
    m_infoTextField->setTextFormat(Qt::PlainText);
    QPalette palette = m_infoTextField->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.6f));
    m_infoTextField->setPalette(palette);
    m_infoTextField->setText(qm::localized("HTS_SID_NO_MUSIC_LOWER"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_infoTextField);
}

void ZQCapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fill is opaque, which hides the table underneath; the label's white text at 60 percent
    // opacity is drawn over it.
    painter.fillRect(rect(), QColor(33, 34, 35));
}
