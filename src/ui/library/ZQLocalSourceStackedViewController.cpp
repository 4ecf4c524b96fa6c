/*
 * Binds a page stack to the shared local library and has a page read its content as soon as it is
 * pushed, with toasts shown over the stack's window.
 */
#include "ui/library/ZQLocalSourceStackedViewController.h"

#include "model/sources/ZQLocalSourceLink.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QWidget>

ZQLocalSourceStackedViewController::ZQLocalSourceStackedViewController(QObject *parent)
    : ZQStackedViewController(parent)
{
}

ZQLocalSourceStackedViewController::~ZQLocalSourceStackedViewController() = default;

void ZQLocalSourceStackedViewController::setTitle(const QString &title)
{
    m_title = title;
    // A title set before the view exists is only stored here; loadView puts it on the window
    // later, so subclasses can call this from their constructors.
    if (view())
        view()->setWindowTitle(title);
}

void ZQLocalSourceStackedViewController::loadView()
{
    ZQStackedViewController::loadView();
    view()->setWindowTitle(m_title);
}

std::shared_ptr<ZQSource> ZQLocalSourceStackedViewController::source()
{
    return ZQLocalSourceLink::localSource();
}

void ZQLocalSourceStackedViewController::pushItemViewController(const Page &page)
{
    ZQStackedViewController::pushItemViewController(page);
    // The page is asked to load only after the base push, and a page that does not implement
    // ZQPageSelecting is pushed and left alone.
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(page.get()))
        selecting->didSelectItemViewController();
}

void ZQLocalSourceStackedViewController::didClickRefresh()
{
    // Without a top page both casts give null and nothing happens.
    Page top = topViewController();
    // A search is sent again; a page that does not search reads the library again.
    if (dynamic_cast<ZQSearchProtocol *>(top.get()))
        ZQStackedViewController::didClickRefresh();
    else if (auto *selecting = dynamic_cast<ZQPageSelecting *>(top.get()))
        selecting->didSelectItemViewController();
}

void ZQLocalSourceStackedViewController::showToast(const QString &message) const
{
    if (view() && view()->window())
        ZQToastPopup::showToastPopupWithMessage(message, view()->window());
}
