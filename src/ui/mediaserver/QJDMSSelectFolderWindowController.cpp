/*
 * Shows the computer's folders as a tree, makes new folders in it and hands the path of the
 * selected one to the manager. The disk is read lazily: the view asks the model, the model asks a
 * node, and the node lists its directory at the first question. Model indexes carry plain node
 * pointers, so a node's reload, which destroys its children, has to be followed by a model reset
 * before the view uses the tree again. The small new-folder window reports back through
 * folderWasCreatedForItem(), which reloads, resets, expands and selects in that order.
 */
#include "ui/mediaserver/QJDMSSelectFolderWindowController.h"

#include "platform/Resources.h"
#include "ui/mediaserver/QJDMSModuleViews.h"
#include "ui/mediaserver/QJDMSSettingsHooks.h"
#include "ui/platform/ModalRunner.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// ---------------------------------------------------------------- nodes

QJDMSFileSystemItem::QJDMSFileSystemItem(const QString &path, QJDMSFileSystemItem *parent)
    : m_relativePath(parent ? QFileInfo(path).fileName() : path), m_parent(parent)
{
}

// Created at the first call and never deleted, so the pointer to the root stays good until the
// process ends. Data sources built with the default root share this one tree, including what has
// already been read.
QJDMSFileSystemItem *QJDMSFileSystemItem::rootItem()
{
    static QJDMSFileSystemItem *root = new QJDMSFileSystemItem(QStringLiteral("/"), nullptr);
    return root;
}

// Nothing is cached: the path is put together from the parents' names on every call, up to the
// node without a parent.
QString QJDMSFileSystemItem::fullPath() const
{
    if (!m_parent)
        return m_relativePath;
    const QString above = m_parent->fullPath();
    // The root's "/" already ends in a slash: "/" and "home" give "/home", while "/home" and
    // "music" need one added and give "/home/music".
    return above.endsWith(QLatin1Char('/')) ? above + m_relativePath : above + QLatin1Char('/') + m_relativePath;
}

// Asks the disk anew at each call, so a node whose folder has since been deleted, or a link whose
// target is gone, answers false.
bool QJDMSFileSystemItem::isFolder() const
{
    // QFileInfo follows links.
    const QFileInfo info(fullPath());
    return info.exists() && info.isDir();
}

// Leaves m_children in one of three states: no list for something that is not a folder, an empty
// list for a folder that is unreadable or has no sub-folders, and a filled list otherwise.
void QJDMSFileSystemItem::load()
{
    // Set before the early returns, so that a path that is not a folder is not looked up again at
    // each children() call; after this only reload() reads again.
    m_loaded = true;
    // Destroys the old child nodes and everything below them. Pointers and model indexes to them
    // must not be used from here on.
    m_children.reset();
    if (!isFolder())
        return;
    m_children.emplace();
    const QDir folder(fullPath());
    if (!folder.isReadable())
        return;
    // One level, hidden entries too; only folders (and links to folders) stay.
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // The listing is unsorted, so the rows follow the order the system gives. A link to a folder
    // further up is kept and makes an endless branch; reading a single level at a time keeps the
    // load finite.
    for (const QString &entry : entries) {
        // The child needs its parent from the start, because isFolder() builds the path through
        // it. An entry that turns out to be a file is dropped again at the end of the turn.
        auto child = std::make_unique<QJDMSFileSystemItem>(folder.filePath(entry), this);
        if (child->isFolder())
            m_children->push_back(std::move(child));
    }
}

// The pointer leads into this node's own list; it is good until the next reload() and must not be
// kept beyond that.
const std::vector<std::unique_ptr<QJDMSFileSystemItem>> *QJDMSFileSystemItem::children()
{
    if (!m_loaded)
        load();
    return m_children ? &*m_children : nullptr;
}

// Tells no model about the change. The caller has to reset the model afterwards, as
// folderWasCreatedForItem() does.
void QJDMSFileSystemItem::reload()
{
    load();
}

// An index out of range gives null: with three children, 0 to 2 are answered and -1 or 3 are not.
// The sign is tested before the cast to size_t, which would turn a negative number into a huge
// one.
QJDMSFileSystemItem *QJDMSFileSystemItem::childAtIndex(int index)
{
    const auto *list = children();
    return list && index >= 0 && index < int(list->size()) ? (*list)[size_t(index)].get() : nullptr;
}

// "Not a folder" and "nothing in it" both count as 0 here; children() tells them apart.
int QJDMSFileSystemItem::numberOfChildren()
{
    const auto *list = children();
    return list ? int(list->size()) : 0;
}

// Compares pointers, not names, and never reads the disk: a node that has not been loaded answers
// -1 for any child.
int QJDMSFileSystemItem::indexOf(const QJDMSFileSystemItem *child) const
{
    if (!m_children)
        return -1;
    for (size_t i = 0; i < m_children->size(); ++i)
        if ((*m_children)[i].get() == child)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------- the outline's model

QJDMSSharedFolderDataSource::QJDMSSharedFolderDataSource(QJDMSFileSystemItem *root, QObject *parent)
    : QAbstractItemModel(parent), m_root(root)
{
}

// The index has to come from this model, since its internal pointer is cast without a check. An
// invalid index, Qt's sign for the level above the root, gives null.
QJDMSFileSystemItem *QJDMSSharedFolderDataSource::itemAt(const QModelIndex &index)
{
    return index.isValid() ? static_cast<QJDMSFileSystemItem *>(index.internalPointer()) : nullptr;
}

// May read the disk, as childAtIndex() loads the parent's children when first asked.
QModelIndex QJDMSSharedFolderDataSource::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The level above the root has a single row: row 0 is the root node itself, row 1 already
    // gives an invalid index.
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, m_root) : QModelIndex();
    QJDMSFileSystemItem *child = itemAt(parent)->childAtIndex(row);
    return child ? createIndex(row, 0, child) : QModelIndex();
}

// Qt needs the parent together with its row, which a node does not store, so indexOfItem()
// searches for it. The root has no parent and yields the invalid index that marks the top level.
QModelIndex QJDMSSharedFolderDataSource::parent(const QModelIndex &child) const
{
    QJDMSFileSystemItem *item = itemAt(child);
    QJDMSFileSystemItem *above = item ? item->parent() : nullptr;
    return above ? indexOfItem(above) : QModelIndex();
}

// The reverse of itemAt(). The row is found by a search through the parent's loaded children, so
// it is right for the present list and may differ after a reload.
QModelIndex QJDMSSharedFolderDataSource::indexOfItem(QJDMSFileSystemItem *item) const
{
    if (!item)
        return {};
    if (item == m_root)
        return createIndex(0, 0, m_root);
    QJDMSFileSystemItem *above = item->parent();
    const int row = above ? above->indexOf(item) : -1;
    return row >= 0 ? createIndex(row, 0, item) : QModelIndex();
}

int QJDMSSharedFolderDataSource::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return 1;
    return itemAt(parent)->numberOfChildren();
}

int QJDMSSharedFolderDataSource::columnCount(const QModelIndex &) const
{
    return 1;
}

// Exact, at the price of a read: a tree view asks this to decide on a row's expand arrow, so the
// folders on display have their own sub-folders listed one level ahead.
bool QJDMSSharedFolderDataSource::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant QJDMSSharedFolderDataSource::data(const QModelIndex &index, int role) const
{
    QJDMSFileSystemItem *item = itemAt(index);
    if (!item)
        return {};
    if (role == Qt::DisplayRole)
        return item == m_root ? QStringLiteral("/") : item->relativePath();
    if (role == Qt::DecorationRole) {
        // Made once, at the first request, and shared by the rows. The icon provider's folder
        // stands in where the icon theme has none.
        static const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"), QFileIconProvider().icon(QFileIconProvider::Folder));
        return folder;
    }
    return {};
}

// The test is on the path, not on m_root, so a data source rooted at another folder lets its root
// be selected. "/" stays enabled so that it can still be opened and closed.
Qt::ItemFlags QJDMSSharedFolderDataSource::flags(const QModelIndex &index) const
{
    QJDMSFileSystemItem *item = itemAt(index);
    if (!item)
        return Qt::NoItemFlags;
    // Never editable; the root can never be selected.
    return item->fullPath() == QLatin1String("/") ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// A refusal leaves m_selectedTitle at the last accepted path instead of clearing it.
bool QJDMSSharedFolderDataSource::shouldSelectItem(QJDMSFileSystemItem *item)
{
    if (!item || item->fullPath() == QLatin1String("/"))
        return false;
    m_selectedTitle = item->fullPath();
    return true;
}

// Reads nothing from the disk. The reset makes the views forget their indexes, and with them
// selection and open branches, since those may point to nodes a reload has destroyed.
void QJDMSSharedFolderDataSource::reloadAll()
{
    beginResetModel();
    endResetModel();
}

// ---------------------------------------------------------------- the cell

QRect ImageAndTextCell::titleRectForBounds(const QRect &bounds, int imageWidth)
{
    // For bounds at 0,0 of 200 by 20 and an image 16 wide, the rest starts at x 19 and is 181
    // wide; the result is x 21, y 2, 181 by 16.
    const QRect rest = bounds.adjusted(imageWidth + 3, 0, 0, 0);
    return {rest.x() + 2, rest.y() + 2, rest.width(), rest.height() - 4};
}

void ImageAndTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem text(option);
    initStyleOption(&text, index);
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    // Without an icon the standard drawing is right as it is, so it gets the untouched option.
    if (icon.isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The icon at half its size in a strip at the left, the text in the rest.
    const QSize full(32, 32);
    const QSize half(full.width() / 2, full.height() / 2);
    // 16 for the halved icon plus a gap of 3 makes 19, the same offset titleRectForBounds() takes
    // off the left.
    const QRect strip(option.rect.x(), option.rect.y(), full.width() / 2 + 3, option.rect.height());
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    // Centred and then one pixel lower: in a row 20 high the icon starts (20 - 16) / 2 + 1 = 3
    // below the row's top.
    icon.paint(painter, QRect(strip.x(), strip.y() + (strip.height() - half.height()) / 2 + 1, half.width(), half.height()));
    // The icon is already painted, so it is taken out of the text's option; otherwise the style
    // would draw it again and keep room for it.
    text.icon = QIcon();
    text.features &= ~QStyleOptionViewItem::HasDecoration;
    text.rect = titleRectForBounds(option.rect, half.width());
    // Drawn by the style directly: the delegate's own paint would read the icon back from the
    // index and draw it a second time.
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &text, painter, option.widget);
}

// At least 20 high, which holds the icon: it starts 3 down and is 16 high, so it ends at 19.
QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    return {size.width() + 3, std::max(size.height(), 20)};
}

// ---------------------------------------------------------------- the new-folder window

QJDMSAddNewFolderWindowController::QJDMSAddNewFolderWindowController(QObject *parent)
    : QObject(parent), m_window(new QJKeyWindow)
{
    m_window->setObjectName(QStringLiteral("QJDMSAddNewFolderWindowController"));
    m_window->setWindowTitle(qm::localized("COM_SID_NEW_FOLDER"));
    m_window->resize(320, 110);
    // The layout makes the window the parent of the widgets added to it, so they are deleted along
    // with the window.
    auto *column = new QVBoxLayout(m_window);
    m_folderNameTextField = new QLineEdit;
    m_folderNameTextField->setObjectName(QStringLiteral("folderNameTextField"));
    column->addWidget(new QLabel(qm::localized("COM_SID_NEW_FOLDER")));
    column->addWidget(m_folderNameTextField);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(qm::localized("COM_SID_CANCEL"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *create = new QPushButton(qm::localized("COM_TV_SID_OK"));
    create->setObjectName(QStringLiteral("createButton"));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QJDMSAddNewFolderWindowController::aCancel);
    connect(create, &QPushButton::clicked, this, &QJDMSAddNewFolderWindowController::aCreate);
}

QJDMSAddNewFolderWindowController::~QJDMSAddNewFolderWindowController()
{
    // The window has no parent and belongs to this controller. The QPointer is null if it has
    // already been destroyed, and deleting null does nothing.
    delete m_window.data();
}

void QJDMSAddNewFolderWindowController::aCreate()
{
    const QString name = m_folderNameTextField->text();
    // Without a current item nothing is made and no error is shown; the window simply ends.
    if (m_currentItem) {
        QString base = m_currentItem->fullPath();
        // Both places are filled in one pass, so a "%1" or "%2" inside a folder name is not taken
        // for a place to fill.
        const QString path = base.endsWith(QLatin1Char('/')) ? base + name : QStringLiteral("%1/%2").arg(base, name);
        // One level only: missing folders on the way are not made.
        if (!name.isEmpty() && ::mkdir(QFile::encodeName(path).constData(), 0777) == 0) {
            // The call comes before the modal run is stopped, so the chooser's tree already shows
            // the new folder when this window goes away. The reload there replaces the current
            // item's children, not the item itself.
            if (m_delegate)
                m_delegate->folderWasCreatedForItem(m_currentItem, name);
        } else {
            // An empty name never reaches mkdir, so errno says nothing about it and the text for
            // an invalid argument is used. Otherwise errno is read before the message box is
            // built, as later calls may change it.
            const QString reason = name.isEmpty() ? QString::fromLocal8Bit(std::strerror(EINVAL))
                                                  : QString::fromLocal8Bit(std::strerror(errno));
            QMessageBox alert(QMessageBox::Critical, qm::localized("Notification!"), qm::localized("Notification!"),
                              QMessageBox::Ok, m_window);
            alert.setTextFormat(Qt::PlainText);
            alert.setInformativeText(qm::localized("Can't create folder: %1\n\nReason: %2").arg(path, reason));
            QJDMSSettingsHooks::current().runAlert(alert);
        }
    }
    // Reached after a failure too: once the alert is answered the window ends, and another try
    // means opening it again.
    qm::ui::ModalRunner::instance().stopModal();
}

// Just ends the modal run; addNewFolder() then hides the window, and the controller deletes it.
void QJDMSAddNewFolderWindowController::aCancel()
{
    qm::ui::ModalRunner::instance().stopModal();
}

// ---------------------------------------------------------------- the chooser

QJDMSSelectFolderWindowController::QJDMSSelectFolderWindowController(std::shared_ptr<QJDMSManager> manager,
                                                                     QJDMSFileSystemItem *root, QObject *parent)
    : QObject(parent), m_manager(std::move(manager)), m_window(new QJKeyWindow)
{
    m_window->setObjectName(QStringLiteral("QJDMSSelectFolderWindowController"));
    m_window->setWindowTitle(qm::localized("COM_STR_SELECT_FOLDER"));
    m_window->resize(480, 420);
    m_window->setAttribute(Qt::WA_TranslucentBackground, false);
    auto *column = new QVBoxLayout(m_window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topView = new QJBackgroundView;
    m_topView->setObjectName(QStringLiteral("topView"));
    m_topView->setFixedHeight(36);
    auto *title = new QLabel(qm::localized("COM_STR_SELECT_FOLDER"), m_topView);
    title->setGeometry(12, 0, 400, 36);
    m_middleView = new QJBackgroundView;
    m_middleView->setObjectName(QStringLiteral("middleView"));
    auto *middle = new QVBoxLayout(m_middleView);
    middle->setContentsMargins(8, 0, 8, 0);
    m_outlineView = new QTreeView;
    m_outlineView->setObjectName(QStringLiteral("outlineView"));
    m_outlineView->setHeaderHidden(true);
    m_outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Owned by this controller, not by the view: setModel() takes no ownership.
    m_dataSource = new QJDMSSharedFolderDataSource(root, this);
    m_outlineView->setModel(m_dataSource);
    // Setting a delegate passes no ownership either, so the view is made its parent.
    m_outlineView->setItemDelegate(new ImageAndTextCell(m_outlineView));
    middle->addWidget(m_outlineView);
    m_separatorView = new QJBackgroundView;
    m_separatorView->setObjectName(QStringLiteral("separatorView"));
    m_separatorView->setFixedHeight(1);
    m_bottomView = new QJBackgroundView;
    m_bottomView->setObjectName(QStringLiteral("bottomView"));
    auto *buttons = new QHBoxLayout(m_bottomView);
    auto *newFolder = new QPushButton(qm::localized("COM_SID_NEW_FOLDER"));
    newFolder->setObjectName(QStringLiteral("addNewFolderButton"));
    auto *close = new QPushButton(qm::localized("COM_SID_CANCEL"));
    close->setObjectName(QStringLiteral("closeButton"));
    auto *add = new QPushButton(qm::localized("COM_TV_SID_OK"));
    add->setObjectName(QStringLiteral("doneButton"));
    buttons->addWidget(newFolder);
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(add);
    column->addWidget(m_topView);
    column->addWidget(m_middleView, 1);
    column->addWidget(m_separatorView);
    column->addWidget(m_bottomView);
    connect(newFolder, &QPushButton::clicked, this, &QJDMSSelectFolderWindowController::addNewFolder);
    connect(close, &QPushButton::clicked, this, &QJDMSSelectFolderWindowController::closeButtonPressed);
    connect(add, &QPushButton::clicked, this, &QJDMSSelectFolderWindowController::done);
    // The selection model is created by setModel(), so this has to come after it; setting another
    // model would leave the connection on the old one.
    connect(m_outlineView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_dataSource->shouldSelectItem(QJDMSSharedFolderDataSource::itemAt(current)); });
    // Opens the root's row, so the chooser starts with the first level of folders in sight.
    m_outlineView->expand(m_dataSource->index(0, 0));
    m_window->update();
}

QJDMSSelectFolderWindowController::~QJDMSSelectFolderWindowController()
{
    // Runs before QObject deletes the children, so the view is gone before the data source it
    // shows.
    delete m_window.data();
}

// Several rows can be selected, but a single node is returned: the first one the selection model
// lists. Null when no row is selected.
QJDMSFileSystemItem *QJDMSSelectFolderWindowController::selectedItem() const
{
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : QJDMSSharedFolderDataSource::itemAt(rows.first());
}

void QJDMSSelectFolderWindowController::showWindow()
{
    m_window->show();
    if (QJDMSFileSystemItem *item = selectedItem())
        m_outlineView->update(m_dataSource->indexOfItem(item));
}

// The window is hidden, not destroyed, so the tree is as it was left when it is shown again.
void QJDMSSelectFolderWindowController::closeButtonPressed()
{
    qm::ui::ModalRunner::instance().stopModal();
    m_window->hide();
}

// The window closes in any case: with no folder selected, and also when the manager turns the
// folder down.
void QJDMSSelectFolderWindowController::done()
{
    // The manager decides whether the folder may be shared and says why not.
    if (QJDMSFileSystemItem *item = selectedItem())
        m_manager->addMusicLibraryPath(item->fullPath());
    qm::ui::ModalRunner::instance().stopModal();
    m_window->hide();
}

void QJDMSSelectFolderWindowController::addNewFolder()
{
    QJDMSFileSystemItem *item = selectedItem();
    if (!item) {
        m_outlineView->selectionModel()->select(m_dataSource->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        item = selectedItem();
    }
    // Without a node there is no folder to create the new one in, so the window is not opened.
    if (!item)
        return;
    // Lives on the stack for one modal run; its window is deleted when this method returns.
    QJDMSAddNewFolderWindowController controller;
    controller.setCurrentItem(item);
    controller.setDelegate(this);
    QWidget *sheet = controller.window();
    const QRect chooser = m_window->geometry();
    // Centred over the chooser: with the chooser at 100,100 and 480 by 420, a sheet of 320 by 110
    // goes to x 100 + 240 - 160 = 180 and y 100 + 155 = 255.
    sheet->move(chooser.x() + chooser.width() / 2 - sheet->width() / 2, chooser.y() + (chooser.height() - sheet->height()) / 2);
    qm::ui::ModalRunner::instance().runModal(sheet);
    sheet->hide();
}

// Collects the nodes upwards and opens them from the root down: for "/home/music" that is "/",
// then "home", then "music".
void QJDMSSelectFolderWindowController::expandItem(QJDMSFileSystemItem *item)
{
    std::vector<QJDMSFileSystemItem *> chain;
    for (QJDMSFileSystemItem *at = item; at; at = at->parent())
        chain.insert(chain.begin(), at);
    for (QJDMSFileSystemItem *at : chain)
        m_outlineView->expand(m_dataSource->indexOfItem(at));
}

void QJDMSSelectFolderWindowController::folderWasCreatedForItem(QJDMSFileSystemItem *item, const QString &name)
{
    if (!item)
        return;
    // The model must be reset straight after this, because the view's indexes may still point to
    // the children just destroyed. The item itself survives, as its parent is not reloaded.
    item->reload();
    m_dataSource->reloadAll();
    // The reset has closed the whole tree, so the way down to the item is opened again.
    expandItem(item);
    m_outlineView->selectionModel()->clearSelection();
    if (const auto *children = item->children()) {
        for (const auto &child : *children) {
            // Matched by the name as typed. A name such as "a/b", where "a" already exists, makes
            // the folder one level deeper, matches no child here and leaves nothing selected.
            if (child->relativePath() == name) {
                const QModelIndex index = m_dataSource->indexOfItem(child.get());
                m_outlineView->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                // Selecting a row does not make it the current one, so the currentChanged
                // connection does not fire and the title is set by hand.
                m_dataSource->shouldSelectItem(child.get());
            }
        }
    }
}
