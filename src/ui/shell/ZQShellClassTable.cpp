// The classes the shell creates by name. Each later pane, window and manager adds its line here:
//   registry.add<ZQSpeakerBarController>(QString::fromLatin1(ZQShellClassNames::kSpeakerBar));

#include "ui/shell/ZQShellComponents.h"

void registerShellClasses(ZQShellClassRegistry &registry)
{
    Q_UNUSED(registry);
}
