#pragma once
// The set-up wizard's window. It has no behaviour of its own: the main window recognises the
// wizard by this class when it tidies its dialogs after a change of Wi-Fi network.

#include "ui/widgets/ZQWindow.h"

class ZQSpeakerSetupWindow : public ZQWindowWithoutTitleBar
{
    Q_OBJECT
public:
    using ZQWindowWithoutTitleBar::ZQWindowWithoutTitleBar;
};
