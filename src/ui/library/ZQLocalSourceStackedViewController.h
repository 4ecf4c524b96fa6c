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
    // Refresh: the top page's search again, or, on a page that does not search, the page reads
    // the library again.
    void didClickRefresh() override;

    QString title() const { return m_title; }
    ZQControlPanelViewController *controlPanelView() { return controlPanelViewController(); }

protected:
    // The title is the view's window title too: the library's tab bar shows it on the tab.
    void setTitle(const QString &title);
    void loadView() override;
    // The full bar above the pages; the stack answers it.
    ZQControlPanelViewController::Buttons controlPanelButtons() const override
    {
        return ZQControlPanelViewController::AllButtons;
    }
    // Toast over the stack's window.
    void showToast(const QString &message) const;

private:
    QString m_title;
};
