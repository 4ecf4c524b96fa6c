#pragma once
// A small list of content sources that the user reorders by dragging and from which a source is
// chosen (ZQSourceListTableController), over the least services-chooser base that holds the
// sources and the delegate (ZQSourceListWindowController). Drags carry the first dragged row's
// index (8 bytes, machine order) under a private type, from inside the application only.
//
// Threads: main thread only.

#include "ui/shell/ZQShellComponents.h"

#include <QList>
#include <QListWidget>

#include <memory>

class QMimeData;
class ZQSource;
class ZQSourceListWindowController;

class ZQSourceListWindowControllerDelegate
{
public:
    virtual ~ZQSourceListWindowControllerDelegate() = default;
    virtual void sourceList(ZQSourceListWindowController *controller, const std::shared_ptr<ZQSource> &source) = 0;
};

class ZQSourceListWindowController : public ZQShellComponent
{
    Q_OBJECT
public:
    using ZQShellComponent::ZQShellComponent;

    QList<std::shared_ptr<ZQSource>> sources() const { return m_sources; }
    virtual void setSources(const QList<std::shared_ptr<ZQSource>> &sources) { m_sources = sources; }
    ZQSourceListWindowControllerDelegate *delegate() const { return m_delegate; }
    // Not owned.
    void setDelegate(ZQSourceListWindowControllerDelegate *delegate) { m_delegate = delegate; }

private:
    QList<std::shared_ptr<ZQSource>> m_sources;
    ZQSourceListWindowControllerDelegate *m_delegate = nullptr;
};

class ZQSourceListTableController;

// The table: drags out of it and drops into it go through the controller.
class ZQSourceRearrangeTable : public QListWidget
{
    Q_OBJECT
public:
    explicit ZQSourceRearrangeTable(ZQSourceListTableController *owner, QWidget *parent = nullptr);

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The drop row of a drop between rows; -1 for a drop onto a row.
    int dropRow(const QPoint &pos) const;
    ZQSourceListTableController *m_owner;
};

class ZQSourceListTableController : public ZQSourceListWindowController
{
    Q_OBJECT
public:
    enum class DropPosition { Above, On };

    static QString nibName() { return QStringLiteral("ZQSourceListRearrange"); }
    static QString dragType();

    explicit ZQSourceListTableController(QObject *parent = nullptr);

    void setSources(const QList<std::shared_ptr<ZQSource>> &sources) override;
    int numberOfRowsInTableView() const { return int(sources().size()); }
    // The cell texts: "MyMac" for this computer's library, else the source's name.
    QString titleForRow(int row) const;
    void tableViewSelectionDidChange();
    // Writes the first row's index; refuses (false) with fewer than two sources.
    bool writeRows(const QList<int> &rows, QMimeData *data) const;
    bool validateDrop(int row, DropPosition position) const;
    // Reads the index and moves that source to `row`; false for a payload of the wrong length or
    // an index or row out of range.
    bool acceptDrop(const QMimeData *data, int row, DropPosition position);
    void moveSourceFromIndex(int from, int to);
    ZQSourceRearrangeTable *tableView() const { return m_table; }

private:
    void reload();
    ZQSourceRearrangeTable *m_table = nullptr;
};
