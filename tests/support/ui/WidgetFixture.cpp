/*
 * Gives each widget test a reachable network and the application's translations and look, and
 * deletes its widgets afterwards. SetUpTestSuite runs once before the suite's tests, while the
 * constructor, TearDown and destructor run in that order around each test. The helpers for pointer
 * and clean-up end by handing out pending events through processEvents or sending one directly.
 */
#include "support/ui/WidgetFixture.h"

#include "platform/Reachability.h"
#include "support/MainQueuePump.h"
#include "platform/Resources.h"
#include "ui/platform/Appearance.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

namespace qm::test {

void installTestTranslations()
{
    static const bool installed = Resources::installTranslations();
    (void)installed;
}

WidgetTest::WidgetTest()
{
    Reachability::setOverride([] { return true; });
}

WidgetTest::~WidgetTest()
{
    Reachability::setOverride(nullptr);
}

void WidgetTest::SetUpTestSuite()
{
    installTestTranslations();
    // The application's palette, style and fonts: what a user sees.
    ui::installAppearance();
}

// A widget already deleted by its parent or by the test reads as null through its QPointer, and
// deleting null does nothing.
void WidgetTest::TearDown()
{
    // Newest first, so that children made after their parents go before them.
    for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
        delete it->data();
    m_owned.clear();
    processEvents();
}

bool WidgetTest::waitForAnimations(QObject *root)
{
    // Looks the animations up afresh on each check, so one started during the wait is waited for
    // too.
    return pumpUntil([root] {
        for (const QAbstractAnimation *animation : root->findChildren<QAbstractAnimation *>())
            if (animation->state() == QAbstractAnimation::Running)
                return false;
        return true;
    });
}

bool WidgetTest::showAndWait(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowExposed(window);
}

void WidgetTest::processEvents()
{
    // Deferred deletes are sent explicitly because a plain processEvents() call can leave them
    // queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void WidgetTest::restPointerAt(QWidget *widget, const QPoint &local)
{
    const QPoint global = widget->mapToGlobal(local);
    QCursor::setPos(global);
    // Lets events caused by the cursor's move arrive before the direct one below.
    processEvents();
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

void WidgetTest::parkPointer()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomRight());
    processEvents();
}

} // namespace qm::test
