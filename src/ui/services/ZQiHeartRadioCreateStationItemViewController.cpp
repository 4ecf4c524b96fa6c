/*
 * Adapts the shared track table to iHeartRadio's create-station list. It sends typed text to the
 * current source as a query, hands focus back when a search is cancelled, and splits header clicks
 * between sorting and the base class.
 */
#include "ui/services/ZQiHeartRadioCreateStationItemViewController.h"

#include "model/sources/ZQCPMSource.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/tables/ZQTableColumn.h"

#include <QWidget>

ZQiHeartRadioCreateStationItemViewController::ZQiHeartRadioCreateStationItemViewController(const QString &nibName,
                                                                                         QObject *parent)
    : ZQCPMTracksItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQiHeartRadioCreateStationItemViewController"));
}

void ZQiHeartRadioCreateStationItemViewController::didSearchWithText(const QString &text)
{
    if (text.isEmpty())
        return;
    if (auto cpm = cpmSource())
        cpm->searchQuery(text, 0, 0);
}

void ZQiHeartRadioCreateStationItemViewController::didCancelSearch()
{
    // The view may not exist yet, in which case there is nothing to focus.
    if (QWidget *page = view())
        page->setFocus(Qt::OtherFocusReason);
}

void ZQiHeartRadioCreateStationItemViewController::tableViewDidClickTableColumn(ZQSectionedTableView *table,
                                                                               const ZQTableColumn *column)
{
    // The check-box header, and a click with no column, go on to the base class, so its tick-all
    // handling stays in one place.
    if (column && column->identifier() != kCheckboxColumnIdentifier) {
        sortContentWithTableColumn(column);
        return;
    }
    ZQCPMTracksItemViewController::tableViewDidClickTableColumn(table, column);
}
