/*
 * Drives a tab that shows a service's main list. loadView makes the root page, and choosing the
 * tab or changing the speaker leads to updateContentFromSpeaker, which asks the source for the
 * list and hides the top page. The speaker argument is not used: the request goes to whatever
 * cpmSource returns.
 */
#include "ui/services/ZQServiceTabStackedViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "platform/Resources.h"

ZQServiceTabStackedViewController::ZQServiceTabStackedViewController(const QString &className, const QString &titleKey,
                                                                     QObject *parent)
    : ZQCPMStackedViewController(parent)
{
    setClassName(className);
    setTitle(qm::localized(titleKey));
    setDelegate(this);
}

void ZQServiceTabStackedViewController::loadView()
{
    auto page = makeRootPage();
    if (page)
        page->setDelegate(this);
    setBrowserList(page);
    ZQCPMStackedViewController::loadView();
}

ZQControlPanelViewController::Buttons ZQServiceTabStackedViewController::controlPanelButtons() const
{
    return ZQControlPanelViewController::Play | ZQControlPanelViewController::AddToPlaylist
           | ZQControlPanelViewController::AddToQueue;
}

void ZQServiceTabStackedViewController::didSelectItemViewController()
{
    updateContentFromSpeaker(selectedSpeaker());
}

void ZQServiceTabStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    if (auto cpm = cpmSource())
        cpm->browseMainFromIndex(0, 0);
    // The stack may have no top page, or one whose view is not there yet, so both are tested
    // before hiding.
    if (Page top = topViewController(); top && top->view())
        top->view()->hide();
}

std::optional<QString> ZQServiceTabStackedViewController::firstItemType()
{
    auto cpm = cpmSource();
    const auto list = cpm ? cpm->currentRadioList() : ZQCPMSource::Items();
    // A null first entry is treated like an empty list, so callers get no type instead of a null
    // dereference.
    if (list.isEmpty() || !list.first())
        return std::nullopt;
    return list.first()->type();
}
