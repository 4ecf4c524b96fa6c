/*
 * Ties a dialog window to one speaker record and to the window's first showing. setWindow() puts
 * an event filter on the window, and eventFilter() turns the first Show event into one
 * windowDidLoad() call. The speaker is looked up through speakers() at the time of use. Closing
 * first closes the window and then ends its modal run in the shared ModalRunner.
 */
#include "ui/speakers/ZQSpeakerListDialogController.h"

#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "ui/platform/ModalRunner.h"

#include <QEvent>
#include <QWidget>

ZQSpeakerListDialogController::ZQSpeakerListDialogController(QObject *parent) : ZQShellComponent(parent) {}

ZQSpeakerListDialogController::~ZQSpeakerListDialogController()
{
    if (QWidget *w = window())
        w->removeEventFilter(this);
}

ZQSpeakersManager &ZQSpeakerListDialogController::speakers()
{
    // The cast gives null both when no directory is installed and when the installed one is of
    // another class; either way the shared manager is used.
    if (auto *installed = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared()))
        return *installed;
    return ZQSpeakersManager::sharedInstance();
}

std::shared_ptr<ZQSpeaker> ZQSpeakerListDialogController::speaker() const
{
    return m_speakerInfo ? speakers().speakerWithDeviceInfo(*m_speakerInfo) : nullptr;
}

void ZQSpeakerListDialogController::setWindow(QWidget *window)
{
    if (QWidget *old = this->window())
        old->removeEventFilter(this);
    setView(window);
    // A replacement window counts as not loaded, so windowDidLoad() runs again at its first
    // showing.
    m_windowLoaded = false;
    if (window)
        window->installEventFilter(this);
}

bool ZQSpeakerListDialogController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == window() && !m_windowLoaded) {
        // Set before the call, so that a show triggered from inside windowDidLoad() does not run
        // it a second time.
        m_windowLoaded = true;
        windowDidLoad();
    }
    return ZQShellComponent::eventFilter(watched, event);
}

void ZQSpeakerListDialogController::showWindow()
{
    if (QWidget *w = window()) {
        w->show();
        w->raise();
    }
}

int ZQSpeakerListDialogController::runModal()
{
    return qm::ui::ModalRunner::instance().runModal(window());
}

bool ZQSpeakerListDialogController::isRunningModal() const
{
    QWidget *w = window();
    return w && qm::ui::ModalRunner::instance().modalWindow() == w;
}

void ZQSpeakerListDialogController::close(QObject *sender)
{
    Q_UNUSED(sender);
    closeListDialog();
}

void ZQSpeakerListDialogController::closeListDialog()
{
    // A window that ends its run as it closes has done so by now; any other ends here.
    QWidget *w = window();
    if (w)
        w->close();
    qm::ui::ModalRunner::instance().stopModalFor(w);
}
