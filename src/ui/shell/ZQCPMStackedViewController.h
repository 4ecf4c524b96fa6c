#pragma once
// The least of the service browsers' page stack that the speaker bar stands on: a shell component
// whose view is loaded once (loadView, then viewDidLoad) and that takes search texts. The page
// stack itself (root list page, pushing and popping) comes with the service browsers.

#include "ui/shell/ZQShellComponents.h"

class ZQCPMStackedViewController : public ZQShellComponent
{
    Q_OBJECT
public:
    using ZQShellComponent::ZQShellComponent;

    // Builds the view and runs viewDidLoad once; later calls do nothing.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_viewLoaded; }

    // The search texts of the page on show; the stack has none of its own.
    virtual void didSearchWithText(const QString &text) { Q_UNUSED(text); }
    virtual void didCancelSearch() {}

protected:
    // Makes the view (setView).
    virtual void loadView() = 0;
    // Runs once the view exists; the stack would push its root list page here (none by default).
    virtual void viewDidLoad() {}

private:
    bool m_viewLoaded = false;
};
