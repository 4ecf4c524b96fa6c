/*
 * Fills the process's class table once, on first use, and gives each new component the name it was
 * requested by.
 */
#include "ui/shell/ZQShellComponents.h"

#include <mutex>

ZQShellComponent::~ZQShellComponent()
{
    // The QPointer turns null when the view is destroyed elsewhere, so it isn't deleted twice.
    delete m_view.data();
}

ZQShellClassRegistry &sharedShellClassRegistry()
{
    static ZQShellClassRegistry registry;
    static std::once_flag filled;
    std::call_once(filled, [] { registerShellClasses(registry); });
    return registry;
}

std::unique_ptr<ZQShellComponent> createShellComponent(const ZQShellClassRegistry &registry, const QString &name)
{
    std::unique_ptr<ZQShellComponent> component = registry.create(name);
    if (component)
        component->setClassName(name);
    return component;
}
