#pragma once
// The wheel picker's row rules: an endless vertical wheel of names with "All" first; three copies
// of the content, each padded with blank rows to 7, so the wheel can jump between copies unseen.
// This holds the arithmetic, the selection and the delegate calls; main thread only.

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class ZQMusicItem;
class ZQSpinnerPickerController;

inline constexpr double kSpinnerPickerRowHeight = 31.0;
inline constexpr char kSpinnerPickerAllItemContentId[] = "AllItemContentId";

class ZQSpinnerPickerControllerDelegate
{
public:
    virtual ~ZQSpinnerPickerControllerDelegate() = default;
    virtual void spinnerPickerController(ZQSpinnerPickerController *controller,
                                         const std::shared_ptr<ZQMusicItem> &item) {}
    virtual void spinnerPickerControllerDidSelectAll(ZQSpinnerPickerController *controller) {}
};

class ZQSpinnerPickerController : public QObject
{
    Q_OBJECT
public:
    explicit ZQSpinnerPickerController(QObject *parent = nullptr);

    void setContentArray(const std::vector<std::shared_ptr<ZQMusicItem>> &items);
    void reloadData();
    unsigned selectionIndex() const { return m_selectionIndex; }
    void setSelectionIndex(unsigned index);
    void selectCenterRow(unsigned index);
    std::shared_ptr<ZQMusicItem> selectedItem() const;
    std::shared_ptr<ZQMusicItem> allItem() const { return m_allItem; }
    void setDelegate(ZQSpinnerPickerControllerDelegate *delegate) { m_delegate = delegate; }

    // N: the entries with "All"; P = max(N, 7); 3 × P rows.
    int contentCount() const { return int(m_internal.size()); }
    int period() const;
    int numberOfRows() const { return 3 * period(); }
    bool isBlankRow(int row) const { return row < 0 || row % period() >= contentCount(); }
    QString titleForRow(int row) const;
    int selectedRow() const { return m_selectedRow; }

    // One step up or down; never onto a blank row or above row 0. Then the selection is brought
    // back into the middle copy and the delegate is told.
    bool moveUp();
    bool moveDown();
    // A click on a row: nothing for the selected row, a blank row or no row.
    bool clickRow(int row);

private:
    bool turnTo(int row);
    void recentre();
    void notifyDelegate();

    std::vector<std::shared_ptr<ZQMusicItem>> m_content;
    std::vector<std::shared_ptr<ZQMusicItem>> m_internal;
    std::shared_ptr<ZQMusicItem> m_allItem;
    unsigned m_selectionIndex = 0;
    int m_selectedRow = 0;
    ZQSpinnerPickerControllerDelegate *m_delegate = nullptr;
};
