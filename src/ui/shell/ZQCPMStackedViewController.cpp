#include "ui/shell/ZQCPMStackedViewController.h"

void ZQCPMStackedViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    m_viewLoaded = true;
    loadView();
    viewDidLoad();
}
