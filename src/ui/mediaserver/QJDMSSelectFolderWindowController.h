#pragma once
// The settings module's own folder chooser: a window with the computer's folder tree from "/"
// (folders only, loaded as they are opened), a button that makes a new folder under the
// selected one, and a button that shares the selected folder through the manager. The shared-
// folders page keeps one; its add button uses the folder panel instead. Main thread only.

#include "mediahost/QJDMSManager.h"
#include "ui/mediaserver/QJDMSModuleViews.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeView;
class QJBackgroundView;
class QJKeyWindow;

// One folder of the tree; its sub-folders are read when first asked for.
class QJDMSFileSystemItem
{
public:
    // Named by the path's last component, or by the whole path without a parent.
    QJDMSFileSystemItem(const QString &path, QJDMSFileSystemItem *parent);
    // The one root "/" of the process.
    static QJDMSFileSystemItem *rootItem();

    QString relativePath() const { return m_relativePath; }
    QJDMSFileSystemItem *parent() const { return m_parent; }
    QString fullPath() const;
    // Loaded on first call; null for a path that is not a folder, empty for an unreadable one.
    const std::vector<std::unique_ptr<QJDMSFileSystemItem>> *children();
    // Forgets the children and reads them again at once.
    void reload();
    QJDMSFileSystemItem *childAtIndex(int index);
    int numberOfChildren();
    // Exists and is a folder (a link to a folder counts).
    bool isFolder() const;
    int indexOf(const QJDMSFileSystemItem *child) const;

private:
    void load();

    QString m_relativePath;
    QJDMSFileSystemItem *m_parent;
    std::optional<std::vector<std::unique_ptr<QJDMSFileSystemItem>>> m_children;
    bool m_loaded = false;
};

// The outline's model: one top-level row, the root.
class QJDMSSharedFolderDataSource : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit QJDMSSharedFolderDataSource(QJDMSFileSystemItem *root = QJDMSFileSystemItem::rootItem(),
                                         QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QJDMSFileSystemItem *itemAt(const QModelIndex &index);
    QModelIndex indexOfItem(QJDMSFileSystemItem *item) const;
    // Never the root; any other node is allowed and becomes selectedTitle.
    bool shouldSelectItem(QJDMSFileSystemItem *item);
    QString selectedTitle() const { return m_selectedTitle; }
    void reloadAll();

private:
    QJDMSFileSystemItem *m_root;
    QString m_selectedTitle;
};

// The outline's text cell with an icon left of its text.
class ImageAndTextCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Text rectangle: a strip of (image width + 3) off the left, then inset 2 (4 off the height).
    static QRect titleRectForBounds(const QRect &bounds, int imageWidth);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class QJDMSCreateNewFolderDelegate
{
public:
    virtual ~QJDMSCreateNewFolderDelegate() = default;
    virtual void folderWasCreatedForItem(QJDMSFileSystemItem *item, const QString &name) = 0;
};

class QJDMSAddNewFolderWindowController : public QObject
{
    Q_OBJECT
public:
    explicit QJDMSAddNewFolderWindowController(QObject *parent = nullptr);
    ~QJDMSAddNewFolderWindowController() override;

    QJKeyWindow *window() const { return m_window; }
    QLineEdit *folderNameTextField() const { return m_folderNameTextField; }
    QJDMSFileSystemItem *currentItem() const { return m_currentItem; }
    void setCurrentItem(QJDMSFileSystemItem *item) { m_currentItem = item; }
    QJDMSCreateNewFolderDelegate *delegate() const { return m_delegate; }
    // Not owned; outlives this controller.
    void setDelegate(QJDMSCreateNewFolderDelegate *delegate) { m_delegate = delegate; }

    // Makes the folder (without missing intermediate folders); a failure shows its reason.
    void aCreate();
    void aCancel();

private:
    QPointer<QJKeyWindow> m_window;
    QLineEdit *m_folderNameTextField = nullptr;
    QJDMSFileSystemItem *m_currentItem = nullptr;
    QJDMSCreateNewFolderDelegate *m_delegate = nullptr;
};

class QJDMSSelectFolderWindowController : public QObject, public QJDMSCreateNewFolderDelegate
{
    Q_OBJECT
public:
    explicit QJDMSSelectFolderWindowController(std::shared_ptr<QJDMSManager> manager,
                                               QJDMSFileSystemItem *root = QJDMSFileSystemItem::rootItem(),
                                               QObject *parent = nullptr);
    ~QJDMSSelectFolderWindowController() override;

    QJKeyWindow *window() const { return m_window; }
    QTreeView *outlineView() const { return m_outlineView; }
    QJDMSSharedFolderDataSource *dataSource() const { return m_dataSource; }
    QString initialPath() const { return m_initialPath; }
    void setInitialPath(const QString &path) { m_initialPath = path; }

    void showWindow();
    void closeButtonPressed();
    void done();
    void addNewFolder();
    void folderWasCreatedForItem(QJDMSFileSystemItem *item, const QString &name) override;
    QJDMSFileSystemItem *selectedItem() const;
    // Expands the node and every folder above it.
    void expandItem(QJDMSFileSystemItem *item);

private:
    std::shared_ptr<QJDMSManager> m_manager;
    QPointer<QJKeyWindow> m_window;
    QTreeView *m_outlineView = nullptr;
    QJDMSSharedFolderDataSource *m_dataSource = nullptr;
    QJBackgroundView *m_topView = nullptr;
    QJBackgroundView *m_middleView = nullptr;
    QJBackgroundView *m_separatorView = nullptr;
    QJBackgroundView *m_bottomView = nullptr;
    QString m_initialPath;
};
