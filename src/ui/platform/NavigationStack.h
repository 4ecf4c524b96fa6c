#pragma once
// The navigation stack of the clock window and the station chooser: a stacked widget whose pages
// are views, the root first. The windows here use the root page only, so going back from the
// root does nothing; a page pushed on top would be shown over it until popped. Main thread only.

#include <QPointer>
#include <QStackedWidget>

namespace qm::ui {

class NavigationStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit NavigationStack(QWidget *parent = nullptr);

    // Replaces every page with `view` (taken over).
    void setRootView(QWidget *view);
    QWidget *rootView() const { return count() > 0 ? widget(0) : nullptr; }
    QWidget *topView() const { return count() > 0 ? widget(count() - 1) : nullptr; }
    // Shows `view` (taken over) on top.
    void pushView(QWidget *view);
    // Removes and deletes the top page; false at the root.
    bool popView();
};

} // namespace qm::ui
