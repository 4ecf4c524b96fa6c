#include "ui/services/ZQSearchResultsPage.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"

void zqHighlightSearchTitle(ZQCPMItemViewController *page, QWidget *cell, int index)
{
    auto *textCell = qobject_cast<ZQCustomImageTextCellView *>(cell);
    if (!page || !textCell || !textCell->textView())
        return;
    const auto item = page->itemAtIndex(index);
    if (!item)
        return;
    const auto cpm = page->cpmSource();
    const QString query = cpm ? cpm->searchQueryText() : QString();
    // A missing title is the empty text (the view ignores a null one and would keep the last row's).
    const QString title = item->title().isNull() ? QStringLiteral("") : item->title();
    ZQScrollingTextView *main = textCell->textView();
    auto *described = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(textCell);
    ZQScrollingTextView *center = described ? described->centerTextView() : nullptr;
    // A numbered row: the base put a number in the main view and the title in the centre one.
    const bool numbered = center && main->text() != title && center->text() == title;
    ZQScrollingTextView *titleView = numbered ? center : main;
    // The cell serves every row of its kind: the other view keeps no highlight of an earlier row.
    if (ZQScrollingTextView *other = numbered ? main : center; other && !other->subString().isEmpty())
        other->setText(other->text(), QString());
    titleView->setText(title, query);
}
