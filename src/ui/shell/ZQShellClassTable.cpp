// The classes the shell creates by name. Each later pane, window and manager adds its line here:
//   registry.add<ZQSpeakerBarController>(QString::fromLatin1(ZQShellClassNames::kSpeakerBar));

#include "ui/shell/ZQShellComponents.h"
#include "ui/shell/ZQSpeakerBarController.h"

void registerShellClasses(ZQShellClassRegistry &registry)
{
    registry.add(QString::fromLatin1(ZQShellClassNames::kSpeakerBar),
                 [] { return std::make_unique<ZQSpeakerBarController>(); });
}
