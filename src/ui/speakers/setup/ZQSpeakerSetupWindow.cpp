#include "ui/speakers/setup/ZQSpeakerSetupWindow.h"
