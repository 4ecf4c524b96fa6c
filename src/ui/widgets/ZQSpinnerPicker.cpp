#include "ui/widgets/ZQSpinnerPicker.h"

#include "model/content/ZQMusicItem.h"
#include "platform/Resources.h"

#include <algorithm>

ZQSpinnerPickerController::ZQSpinnerPickerController(QObject *parent)
    : QObject(parent), m_allItem(std::make_shared<ZQMusicItem>())
{
    m_allItem->setTitle(qm::localized("All"));
    m_allItem->setContentId(QString::fromLatin1(kSpinnerPickerAllItemContentId));
    m_internal = {m_allItem};
}

int ZQSpinnerPickerController::period() const
{
    return std::max(contentCount(), 7);
}

void ZQSpinnerPickerController::setContentArray(const std::vector<std::shared_ptr<ZQMusicItem>> &items)
{
    if (items == m_content)
        return;
    m_content = items;
    m_internal = {m_allItem};
    m_internal.insert(m_internal.end(), m_content.begin(), m_content.end());
}

void ZQSpinnerPickerController::reloadData()
{
    selectCenterRow(m_selectionIndex);
}

void ZQSpinnerPickerController::setSelectionIndex(unsigned index)
{
    if (index == m_selectionIndex)
        return;
    m_selectionIndex = index;
    selectCenterRow(index);
}

void ZQSpinnerPickerController::selectCenterRow(unsigned index)
{
    m_selectedRow = int(index) + period();
}

std::shared_ptr<ZQMusicItem> ZQSpinnerPickerController::selectedItem() const
{
    const int entry = m_selectedRow % period();
    return entry < contentCount() ? m_internal[size_t(entry)] : nullptr;
}

QString ZQSpinnerPickerController::titleForRow(int row) const
{
    return isBlankRow(row) ? QString() : m_internal[size_t(row % period())]->title();
}

bool ZQSpinnerPickerController::turnTo(int row)
{
    if (row < 0 || row >= numberOfRows() || isBlankRow(row))
        return false;
    m_selectedRow = row;
    recentre();
    notifyDelegate();
    return true;
}

bool ZQSpinnerPickerController::moveUp()
{
    return turnTo(m_selectedRow - 1);
}

bool ZQSpinnerPickerController::moveDown()
{
    return turnTo(m_selectedRow + 1);
}

bool ZQSpinnerPickerController::clickRow(int row)
{
    if (row == m_selectedRow)
        return false;
    return turnTo(row);
}

void ZQSpinnerPickerController::recentre()
{
    // The same entry sits at the same offset in every copy: keep the selection in the middle one.
    const int p = period();
    m_selectedRow = p + m_selectedRow % p;
}

void ZQSpinnerPickerController::notifyDelegate()
{
    if (!m_delegate)
        return;
    const auto item = selectedItem();
    if (!item)
        return;
    if (item->contentId() == QLatin1String(kSpinnerPickerAllItemContentId))
        m_delegate->spinnerPickerControllerDidSelectAll(this);
    else
        m_delegate->spinnerPickerController(this, item);
}
