/*
 * Uses a stacked widget as a stack of pages, with the root at index 0 and the top page at the
 * highest index.
 */
#include "ui/platform/NavigationStack.h"

namespace qm::ui {

NavigationStack::NavigationStack(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("navigationController"));
}

void NavigationStack::setRootView(QWidget *view)
{
    while (count() > 0) {
        QWidget *page = widget(count() - 1);
        removeWidget(page);
        // The new root may already be a page here; it is taken out but not deleted, then added
        // again.
        if (page != view)
            delete page;
    }
    if (view)
        addWidget(view);
}

void NavigationStack::pushView(QWidget *view)
{
    if (!view)
        return;
    setCurrentIndex(addWidget(view));
}

bool NavigationStack::popView()
{
    if (count() <= 1)
        return false;
    QWidget *page = widget(count() - 1);
    removeWidget(page);
    delete page;
    setCurrentIndex(count() - 1);
    return true;
}

} // namespace qm::ui
