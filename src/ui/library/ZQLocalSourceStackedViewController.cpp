#include "ui/library/ZQLocalSourceStackedViewController.h"

#include "model/sources/ZQLocalSourceLink.h"
#include "ui/platform/Anchors.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QVBoxLayout>

// The bar asks the stack, which answers for its top page.
class ZQLocalSourceStackedViewController::PanelDelegate : public ZQControlPanelViewControllerDelegate
{
public:
    explicit PanelDelegate(ZQLocalSourceStackedViewController *stack) : m_stack(stack) {}
    void didSearchWithText(const QString &text) override { m_stack->didSearchWithText(text); }
    void didCancelSearch() override { m_stack->didCancelSearch(); }
    void didClickAddToPlayList() override { m_stack->didClickAddToPlayList(); }
    void didClickAddToQueue() override { m_stack->didClickAddToQueue(); }
    void didClickDelete() override { m_stack->didClickDelete(); }
    void didClickPlay() override { m_stack->didClickPlay(); }
    void didClickRefresh() override { m_stack->didClickRefresh(); }
    std::optional<bool> shouldShowSearchControls() override { return m_stack->shouldShowSearchControls(); }
    std::optional<unsigned> playControlButtonsState() override { return m_stack->playControlButtonsState(); }
    std::optional<unsigned> deleteButtonState() override { return m_stack->deleteButtonState(); }
    QList<std::shared_ptr<ZQMusicItem>> getSelectedItems() override { return m_stack->getSelectedItems(); }

private:
    ZQLocalSourceStackedViewController *m_stack;
};

ZQLocalSourceStackedViewController::ZQLocalSourceStackedViewController(QObject *parent)
    : ZQStackedViewController(parent), m_panelDelegate(std::make_unique<PanelDelegate>(this))
{
}

ZQLocalSourceStackedViewController::~ZQLocalSourceStackedViewController()
{
    if (m_controlPanel)
        m_controlPanel->setPanelDelegate(nullptr);
}

std::shared_ptr<ZQSource> ZQLocalSourceStackedViewController::source()
{
    return ZQLocalSourceLink::localSource();
}

void ZQLocalSourceStackedViewController::loadView()
{
    ZQStackedViewController::loadView();
    QWidget *root = view();
    m_controlPanel = std::make_unique<ZQControlPanelViewController>(controlPanelButtons());
    m_controlPanel->setPanelDelegate(m_panelDelegate.get());
    // The bar above the pages, in the stack's own fill grid.
    auto *frame = new QWidget;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("contentView"));
    column->addWidget(m_controlPanel->view());
    column->addWidget(content, 1);
    qm::ui::fill(root, frame);
    setContentView(content);
    setControlPanelViewController(m_controlPanel.get());
}

void ZQLocalSourceStackedViewController::pushItemViewController(const Page &page)
{
    ZQStackedViewController::pushItemViewController(page);
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(page.get()))
        selecting->didSelectItemViewController();
}

void ZQLocalSourceStackedViewController::showToast(const QString &message) const
{
    if (view() && view()->window())
        ZQToastPopup::showToastPopupWithMessage(message, view()->window());
}
