#include "ui/platform/WindowOwner.h"

#include <QWidget>
#include <QWindow>

namespace qm::ui {

void keepOverOwner(QWidget *window, QWidget *owner)
{
    if (!window || !owner)
        return;
    window = window->window();
    owner = owner->window();
    if (window == owner)
        return;
    // Window managers keep a transient above its owner, and the window system names the owner
    // only of a dialog: a plain window becomes one (before its platform window is made, which
    // a change of the flags would make anew).
    if (window->windowType() == Qt::Window) {
        const bool shown = window->isVisible();
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
        if (shown)
            window->show();
    }
    // The link is between the platform windows: both are made now if they are not yet.
    window->winId();
    owner->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(owner->windowHandle());
}

} // namespace qm::ui
