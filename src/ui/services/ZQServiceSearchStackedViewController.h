#pragma once
// The search-stack pattern of the service browsers: a stack titled "Search", its own delegate,
// whose control bar holds the play buttons, the search field (with the service's placeholder) and
// Refresh. Choosing it clears the source's search text and list and focuses the field; a search
// disables the field and covers the stack until the answer (the overlay's watchdog enables the
// field again) and asks the source for the text from 0 with count 0; a result list shows in the
// member's list pages and hands the focus back to the field. A member answers makeResultsPage.
// Main thread only.

#include "ui/shell/ZQCPMStackedViewController.h"

class ZQServiceSearchStackedViewController : public ZQCPMStackedViewController,
                                             public ZQPageSpeakerUpdating,
                                             public ZQCPMStackeViewControllerProtocol
{
    Q_OBJECT
public:
    ZQServiceSearchStackedViewController(const QString &className, const QString &placeholderKey,
                                         QObject *parent = nullptr);

    QWidget *responderView() const override;
    void didSelectItemViewController() override;
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didSearchWithText(const QString &text) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didCancelSearch() override;
    // A new results page from "ZQSubContentTableView".
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    // A results page (not yet loaded) from `nibName`.
    virtual std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) = 0;
    void loadView() override;
    ZQControlPanelViewController::Buttons controlPanelButtons() const override;

private:
    QString m_placeholderKey;
};
