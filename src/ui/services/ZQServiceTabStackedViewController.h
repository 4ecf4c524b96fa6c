#pragma once
// The tab-stack pattern of the service browsers, for the stacks that follow it as written: a
// stack titled by its localisation key, its own delegate, its root list page made by the member
// from "ZQContentTableView"; choosing the tab (didSelectItemViewController) asks for the
// service's main list (start 0, count 0) and hides the top page until a list arrives; the control
// bar plays, queues and adds the ticked items. A member answers makeRootPage and
// subControllerForCategoryName (firstItemType reads the list that answer is for).
// Main thread only.

#include "ui/shell/ZQCPMStackedViewController.h"

#include <optional>

class ZQServiceTabStackedViewController : public ZQCPMStackedViewController,
                                          public ZQPageSpeakerUpdating,
                                          public ZQCPMStackeViewControllerProtocol
{
    Q_OBJECT
public:
    ZQServiceTabStackedViewController(const QString &className, const QString &titleKey, QObject *parent = nullptr);

    void didSelectItemViewController() override;
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;

    // The type of the first item of the source's current list; none for an empty list (or a
    // list that begins with a text entry).
    std::optional<QString> firstItemType();

protected:
    // The root list page (not yet loaded), from "ZQContentTableView".
    virtual std::shared_ptr<ZQCPMItemViewController> makeRootPage() = 0;
    void loadView() override;
    ZQControlPanelViewController::Buttons controlPanelButtons() const override;
};
