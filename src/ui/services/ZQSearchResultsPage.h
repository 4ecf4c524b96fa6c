#pragma once
// The search-result pages of the service browsers: a service's own list page whose row titles show
// the source's search text (ZQCPMSource::searchQueryText, read afresh for every row) highlighted.
// Rows, cells, menus and actions stay the base page's; after the base has built a row the page
// puts the title, with the search text as the sub-string, into the text view that shows the title
// (ZQScrollingTextView::setText(text, subString): matched literally and in any letter case, every
// occurrence, so no search text can slow a row down). That is the main text view, or the centre
// one of a numbered row, whose number stays as the base drew it. A view that is no text cell is
// returned as built, a row without a view stays without one. Main thread only.

#include "ui/services/ZQCPMItemViewController.h"

class QWidget;

// Highlights the source's search text in the title of item `index` drawn in `cell`.
void zqHighlightSearchTitle(ZQCPMItemViewController *page, QWidget *cell, int index);

template<class Base>
class ZQSearchResultsPage : public Base
{
public:
    ZQSearchResultsPage(const QString &className, const QString &nibName, QObject *parent) : Base(nibName, parent)
    {
        this->setClassName(className);
    }
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override
    {
        QWidget *cell = Base::tableViewViewForTableColumn(table, column, row);
        zqHighlightSearchTitle(this, cell, row);
        return cell;
    }
};

// A member that differs from its base by the highlight only.
#define QM_SEARCH_RESULTS_PAGE(Class, Base)                                                       \
    class Class : public ZQSearchResultsPage<Base>                                                \
    {                                                                                             \
    public:                                                                                       \
        explicit Class(const QString &nibName = QString(), QObject *parent = nullptr)             \
            : ZQSearchResultsPage<Base>(QStringLiteral(#Class), nibName, parent)                  \
        {                                                                                         \
        }                                                                                         \
    };
