/*
 * Turns a class name, given directly or taken from a source, into a shared browsing controller by
 * way of the shell's registry.
 */
#include "ui/shell/ZQServiceViewController.h"

#include "model/sources/ZQSource.h"

std::shared_ptr<ZQServiceViewController> ZQServiceViewController::controllerNamed(const ZQShellClassRegistry &registry,
                                                                                const QString &className,
                                                                                const std::shared_ptr<ZQSource> &source)
{
    std::unique_ptr<ZQShellComponent> made = createShellComponent(registry, className);
    auto *controller = dynamic_cast<ZQServiceViewController *>(made.get());
    // An unknown name and a component of another class both end here; in the second case `made`
    // destroys the component on return.
    if (!controller)
        return nullptr;
    // Ownership moves from the unique pointer to the shared one; without release() both would
    // delete the controller.
    made.release();
    std::shared_ptr<ZQServiceViewController> shared(controller);
    if (source)
        shared->setSource(source);
    return shared;
}

std::shared_ptr<ZQServiceViewController> ZQServiceViewController::viewControllerForSource(const ZQShellClassRegistry &registry,
                                                                                        const std::shared_ptr<ZQSource> &source)
{
    if (!source)
        return nullptr;
    return controllerNamed(registry, source->rootControllerClass(), source);
}
