#pragma once
// The page stack bound to this computer's library: every library tab stack, the playlists stacks
// and the add-songs window derive from it. Its source is always the library; a page pushed onto
// it loads its content at once. It owns the control bar shown above its pages and answers it.
// Main thread only.

#include "ui/library/ZQControlPanelViewController.h"
#include "ui/services/ZQStackedViewController.h"

class ZQLocalSourceStackedViewController : public ZQStackedViewController
{
    Q_OBJECT
public:
    explicit ZQLocalSourceStackedViewController(QObject *parent = nullptr);
    ~ZQLocalSourceStackedViewController() override;

    std::shared_ptr<ZQSource> source() override;
    // The base's push, then the page loads its content.
    void pushItemViewController(const Page &page);

    QString title() const { return m_title; }
    ZQControlPanelViewController *controlPanelView() const { return m_controlPanel.get(); }

protected:
    void setTitle(const QString &title) { m_title = title; }
    // The buttons the stack's bar is made with; a tab leaves out those it has no use for.
    virtual ZQControlPanelViewController::Buttons controlPanelButtons() const
    {
        return ZQControlPanelViewController::AllButtons;
    }
    void loadView() override;
    // Toast over the stack's window.
    void showToast(const QString &message) const;

private:
    class PanelDelegate;
    std::unique_ptr<ZQControlPanelViewController> m_controlPanel;
    std::unique_ptr<PanelDelegate> m_panelDelegate;
    QString m_title;
};
