/*
 * Keeps a view's integer tag as a property and searches a widget tree for it; an untagged view
 * reads as 0, so searching for 0 finds untagged widgets.
 */
#include "ui/platform/Tag.h"

#include <QWidget>

namespace qm::ui {

long long tag(const QObject *view)
{
    return view ? view->property(kTagProperty).toLongLong() : 0;
}

void setTag(QObject *view, long long value)
{
    if (view)
        view->setProperty(kTagProperty, value);
}

QWidget *viewWithTag(QWidget *root, long long value)
{
    if (!root)
        return nullptr;
    if (tag(root) == value)
        return root;
    for (QObject *child : root->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Child windows such as dialogs are skipped with their contents.
        if (!w || w->isWindow())
            continue;
        if (QWidget *found = viewWithTag(w, value))
            return found;
    }
    return nullptr;
}

} // namespace qm::ui
