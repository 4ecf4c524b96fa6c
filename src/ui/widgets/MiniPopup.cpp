/*
 * Builds, shows and tears down a pop-up around two views that belong to the caller. The caller
 * also holds the pop-up pointer and the modal session, which these functions fill and clear by
 * reference. The usual order is makeMiniPopupViews, openMiniPopup, answerKeys and
 * runMiniPopupLater, then dropMiniPopup; a pop-up run as a loop ends with endMiniPopupRun instead.
 */
#include "ui/widgets/MiniPopup.h"

#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"

#include "platform/Dispatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace JQCommon {

MiniPopupViews makeMiniPopupViews(const QString &textName, std::initializer_list<QString> buttonNames)
{
    // The layouts make the label and buttons children of the two views, so deleting upper and
    // lower deletes them too.
    MiniPopupViews views;
    views.upper = new QWidget;
    views.upper->setObjectName(QStringLiteral("miniUpperView"));
    auto *upper = new QVBoxLayout(views.upper);
    views.text = new QLabel;
    views.text->setObjectName(textName);
    views.text->setWordWrap(true);
    views.text->setAlignment(Qt::AlignCenter);
    upper->addWidget(views.text);
    views.lower = new QWidget;
    views.lower->setObjectName(QStringLiteral("miniDownView"));
    auto *lower = new QHBoxLayout(views.lower);
    lower->addStretch();
    for (const QString &name : buttonNames) {
        auto *button = new QPushButton;
        button->setObjectName(name);
        lower->addWidget(button);
        views.buttons << button;
    }
    lower->addStretch();
    return views;
}

bool openMiniPopup(std::unique_ptr<ZQMiniPopupController> &popup, QWidget *upper, QWidget *lower,
                   const QString &title)
{
    if (popup)
        return false;
    popup = std::make_unique<ZQMiniPopupController>();
    for (auto [holder, view] : {std::pair{popup->miniUpperView(), upper}, std::pair{popup->miniDownView(), lower}}) {
        if (view) {
            qm::ui::fillWithView(holder, view);
            // A view used before was hidden by dropMiniPopup and would stay hidden in its new
            // parent without this.
            view->show();
        }
    }
    // Dark on the pop-up's white plate: the title and the close button, which the application's
    // light text left unseen.
    qm::ui::setTextColor(popup->miniPopupTitle(), Qt::black);
    qm::ui::setTextColor(popup->closeButton(), Qt::black);
    popup->setTitle(title);
    return true;
}

void answerKeys(ZQMiniPopupController &popup, std::function<void()> cancel, std::function<void()> confirm)
{
    QWidget *window = popup.mainWindow();
    if (!window)
        return;
    const auto bind = [window](const QKeySequence &key, const std::function<void()> &action) {
        auto *shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        // The window is the connection's context and the shortcut's parent, so no action can fire
        // once the window is destroyed.
        QObject::connect(shortcut, &QShortcut::activated, window, action);
    };
    if (cancel)
        bind(QKeySequence(Qt::Key_Escape), cancel);
    // Return is the main key and Enter the one on the number pad; Qt tells them apart.
    if (confirm)
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            bind(QKeySequence(key), confirm);
}

void runMiniPopupLater(QObject *owner, std::unique_ptr<ZQMiniPopupController> &popup,
                       qm::ui::ModalRunner::Session &session)
{
    QPointer<QObject> guard(owner);
    qm::mainQueue().async([guard, &popup, &session] {
        // The guard is tested first because popup and session are references into the owner and
        // dangle once it is gone. The session test keeps a second queued call from starting
        // another session.
        if (guard && popup && !session)
            session = qm::ui::ModalRunner::instance().beginModalSession(popup->mainWindow());
    });
}

void dropMiniPopup(std::unique_ptr<ZQMiniPopupController> &popup, qm::ui::ModalRunner::Session &session,
                   std::initializer_list<QWidget *> views)
{
    if (session) {
        qm::ui::ModalRunner::instance().endModalSession(session);
        session = 0;
    }
    if (!popup)
        return;
    for (QWidget *view : views) {
        // Views that are null or sit in no parent are passed over.
        if (view && view->parentWidget()) {
            view->hide();
            view->setParent(nullptr);
        }
    }
    // The caller's pointer is emptied before the window hides, so code run by the hiding already
    // finds no pop-up; the controller itself dies at the end of this function.
    std::unique_ptr<ZQMiniPopupController> gone = std::move(popup);
    if (QWidget *window = gone->mainWindow())
        window->hide();
}

void endMiniPopupRun(std::unique_ptr<ZQMiniPopupController> &popup, QObject *filter,
                     std::initializer_list<QWidget *> views)
{
    if (!popup)
        return;
    QWidget *popupWindow = popup->mainWindow();
    // Removed before the window is hidden, so the filter does not see the events of this teardown.
    if (popupWindow && filter)
        popupWindow->removeEventFilter(filter);
    auto &modal = qm::ui::ModalRunner::instance();
    modal.stopModalFor(popupWindow);
    // A loop run has no session to end, and 0 makes dropMiniPopup skip that step.
    qm::ui::ModalRunner::Session none = 0;
    dropMiniPopup(popup, none, views);
}

} // namespace JQCommon
