#pragma once
// The content of a modal exit confirmation: the "HTS_SID_WANT_TO_EXIT" text under the title its
// view gives; confirm and cancel reach the owner through the completion (YES, NO).

#include "ui/widgets/ZQDimViewController.h"

class QLabel;

class ZQExitConfirmationViewController : public ZQBaseModelPopupViewController
{
    Q_OBJECT
public:
    using ZQBaseModelPopupViewController::ZQBaseModelPopupViewController;
    void viewDidLoad() override;

    QLabel *titleTextField() const { return m_titleTextField; }
    QLabel *descTextField() const { return m_descTextField; }

private:
    QLabel *m_titleTextField = nullptr;
    QLabel *m_descTextField = nullptr;
};
