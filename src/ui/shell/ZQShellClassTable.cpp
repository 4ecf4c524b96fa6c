// The classes the shell creates by name. Each later pane, window and manager adds its line here:
//   registry.add<ZQSpeakerBarController>(QString::fromLatin1(ZQShellClassNames::kSpeakerBar));

#include "ui/shell/ZQShellComponents.h"
#include "ui/speakers/ZQSpeakerTabPanel.h"

void registerShellClasses(ZQShellClassRegistry &registry)
{
    registry.add<ZQSpeakerTabPanel>(QString::fromLatin1(ZQShellClassNames::kSpeakerTabPanel));
}
