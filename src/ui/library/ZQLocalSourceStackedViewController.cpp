#include "ui/library/ZQLocalSourceStackedViewController.h"

#include "model/sources/ZQLocalSourceLink.h"
#include "ui/widgets/ZQToastPopup.h"

ZQLocalSourceStackedViewController::ZQLocalSourceStackedViewController(QObject *parent)
    : ZQStackedViewController(parent)
{
}

ZQLocalSourceStackedViewController::~ZQLocalSourceStackedViewController() = default;

std::shared_ptr<ZQSource> ZQLocalSourceStackedViewController::source()
{
    return ZQLocalSourceLink::localSource();
}

void ZQLocalSourceStackedViewController::pushItemViewController(const Page &page)
{
    ZQStackedViewController::pushItemViewController(page);
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(page.get()))
        selecting->didSelectItemViewController();
}

void ZQLocalSourceStackedViewController::showToast(const QString &message) const
{
    if (view() && view()->window())
        ZQToastPopup::showToastPopupWithMessage(message, view()->window());
}
