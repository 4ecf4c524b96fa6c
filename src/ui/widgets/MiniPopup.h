#pragma once
// The small confirmation pop-up a page or window raises over the application: the page's own two
// views (a text above, buttons below) inside a ZQMiniPopupController, run as the modal window on
// the next turn, and dropped so that the page keeps its views. Main thread only.

#include "ui/platform/ModalRunner.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class ZQMiniPopupController;

namespace JQCommon {
// The two views a page shows inside its pop-up: a centred, wrapping text above, the buttons
// centred side by side below, in the order named. None has a parent; the page keeps them.
struct MiniPopupViews
{
    QWidget *upper = nullptr;
    QWidget *lower = nullptr;
    QLabel *text = nullptr;
    QList<QPushButton *> buttons;
};
MiniPopupViews makeMiniPopupViews(const QString &textName, std::initializer_list<QString> buttonNames);

// Makes the pop-up around the page's own views, under `title`; false when one is up already.
bool openMiniPopup(std::unique_ptr<ZQMiniPopupController> &popup, QWidget *upper, QWidget *lower,
                   const QString &title);

// The pop-up's keys, as in any dialog: Escape does `cancel`, Return and Enter do `confirm` when
// one is given (a name field's own Return then does nothing more). Shortcuts of the pop-up's
// window: they go with it.
void answerKeys(ZQMiniPopupController &popup, std::function<void()> cancel, std::function<void()> confirm = {});

// On the next turn the pop-up becomes the application's modal window, unless it (or `owner`,
// which holds `popup` and `session`) is gone by then.
void runMiniPopupLater(QObject *owner, std::unique_ptr<ZQMiniPopupController> &popup,
                       qm::ui::ModalRunner::Session &session);

// Ends a page's pop-up: its modal session, then the pop-up, whose own views (`views`) leave it
// first so they outlive it.
void dropMiniPopup(std::unique_ptr<ZQMiniPopupController> &popup, qm::ui::ModalRunner::Session &session,
                   std::initializer_list<QWidget *> views);

// Ends a page's pop-up that runs as a modal loop: `filter` stops watching its window, its run
// stops when it is the innermost one (never an outer run), and it is dropped as above.
void endMiniPopupRun(std::unique_ptr<ZQMiniPopupController> &popup, QObject *filter,
                     std::initializer_list<QWidget *> views);

} // namespace JQCommon
