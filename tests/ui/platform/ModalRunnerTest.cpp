/*
 * Checks nested modal runs, their return codes and the non-blocking modal session. Since runModal
 * blocks until its run ends, each test queues a zero timer beforehand, and the callback acts from
 * inside the modal loop. Nested runs are started from such a callback, so the inner call must
 * return before the outer loop can go on. The runner is one shared instance, so several tests
 * finish by checking that its depth is back to 0.
 */
#include "support/ui/WidgetFixture.h"
#include "ui/platform/ModalRunner.h"

#include <QTimer>

using qm::ui::ModalRunner;

namespace {

class ModalRunnerTest : public qm::test::WidgetTest
{
};

TEST_F(ModalRunnerTest, RunShowsWindowApplicationModalAndReturnsStopCode)
{
    auto *window = make<QWidget>();
    Qt::WindowModality during = Qt::NonModal;
    bool visible = false;
    // Queued before the run and fired inside it. Capturing locals by reference works because
    // runModal does not return until this callback has stopped it.
    QTimer::singleShot(0, [&] {
        during = window->windowModality();
        visible = window->isVisible();
        ModalRunner::instance().stopModal(7);
    });
    EXPECT_EQ(ModalRunner::instance().runModal(window), 7);
    EXPECT_EQ(during, Qt::ApplicationModal);
    EXPECT_TRUE(visible);
    // The modality from before the run is put back when it ends.
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(ModalRunner::instance().runDepth(), 0);
}

// Follows the order of two nested runs through a list of steps. Both end with kResponseStop, the
// inner one by the default argument of stopModal, which appears as -1000 in the texts.
TEST_F(ModalRunnerTest, NestedRunReturnsToTheOuterOne)
{
    auto *outer = make<QWidget>();
    auto *inner = make<QWidget>();
    std::vector<std::string> steps;
    QTimer::singleShot(0, [&] {
        steps.push_back("outer running, depth " + std::to_string(ModalRunner::instance().runDepth()));
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(ModalRunner::instance().modalWindow(), inner);
            ModalRunner::instance().stopModal();
        });
        // Blocks within the outer run's callback. The timer queued just above is what ends it, so
        // it has to be set first.
        const int innerCode = ModalRunner::instance().runModal(inner);
        steps.push_back("inner returned " + std::to_string(innerCode));
        EXPECT_EQ(ModalRunner::instance().modalWindow(), outer);
        // The stop is queued so that it fires in the outer loop, after this callback has returned.
        QTimer::singleShot(0, [] { ModalRunner::instance().stopModal(ModalRunner::kResponseStop); });
    });
    const int outerCode = ModalRunner::instance().runModal(outer);
    steps.push_back("outer returned " + std::to_string(outerCode));
    EXPECT_EQ(steps, (std::vector<std::string>{"outer running, depth 1", "inner returned -1000", "outer returned -1000"}));
}

TEST_F(ModalRunnerTest, StopWithoutRunDoesNothingAndDestroyedWindowAbortsItsRun)
{
    ModalRunner::instance().stopModal(); // no run: nothing to end
    // Created without make because the timer deletes it during its own run.
    auto *window = new QWidget;
    QTimer::singleShot(0, [window] { delete window; });
    EXPECT_EQ(ModalRunner::instance().runModal(window), ModalRunner::kResponseAbort);
    EXPECT_EQ(ModalRunner::instance().runDepth(), 0);
}

// Stops the outer run while the inner one is still on top. The outer code 3 is kept until the
// inner run ends with 5, and then becomes the outer result.
TEST_F(ModalRunnerTest, AWindowEndsOnlyItsOwnRun)
{
    auto &runner = ModalRunner::instance();
    auto *outer = make<QWidget>();
    auto *inner = make<QWidget>();
    auto *stranger = make<QWidget>();
    std::vector<std::string> steps;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            // Another window (a menu, a notice) is no reason for the inner run to end.
            EXPECT_FALSE(runner.stopModalFor(stranger));
            EXPECT_FALSE(runner.stopModalFor(nullptr));
            EXPECT_TRUE(runner.isRunning(outer));
            EXPECT_TRUE(runner.isRunning(inner));
            // The outer window goes first: its run is over once the inner one ends by itself.
            EXPECT_TRUE(runner.stopModalFor(outer, 3));
            // The outer run already has its stop, so a second request is refused and the code 3
            // stays.
            EXPECT_FALSE(runner.stopModalFor(outer)); // once
            // Stopping the outer run must leave the inner window as the current modal one.
            steps.push_back("inner still running: " + std::to_string(runner.modalWindow() == inner));
            QTimer::singleShot(0, [&] { EXPECT_TRUE(runner.stopModalFor(inner, 5)); });
        });
        // The step is added after runModal returns, so the line about the inner run still going
        // comes before it in the list.
        steps.push_back("inner returned " + std::to_string(runner.runModal(inner)));
    });
    steps.push_back("outer returned " + std::to_string(runner.runModal(outer)));
    EXPECT_EQ(steps, (std::vector<std::string>{"inner still running: 1", "inner returned 5", "outer returned 3"}));
    EXPECT_FALSE(runner.isRunning(outer));
}

TEST_F(ModalRunnerTest, AbortAllEndsEveryNestedRunAtOnce)
{
    auto *outer = make<QWidget>();
    auto *inner = make<QWidget>();
    int innerCode = 0;
    QTimer::singleShot(0, [&] {
        // Fires in the inner loop, with both runs active, and a single call has to end the two of
        // them.
        QTimer::singleShot(0, [] { ModalRunner::instance().abortAll(); });
        innerCode = ModalRunner::instance().runModal(inner);
    });
    // The outer run ends with the inner one, without a stop of its own.
    EXPECT_EQ(ModalRunner::instance().runModal(outer), ModalRunner::kResponseAbort);
    EXPECT_EQ(innerCode, ModalRunner::kResponseAbort);
    EXPECT_EQ(ModalRunner::instance().runDepth(), 0);
    EXPECT_EQ(outer->windowModality(), Qt::NonModal);
    EXPECT_EQ(inner->windowModality(), Qt::NonModal);
}

// A session returns at once and leaves the event loop to the caller. The window starts as
// WindowModal, not the default, so the last checks can tell a restored value from a plain reset.
TEST_F(ModalRunnerTest, SessionMakesWindowModalWithoutBlocking)
{
    auto *window = make<QWidget>();
    window->setWindowModality(Qt::WindowModal);
    const ModalRunner::Session session = ModalRunner::instance().beginModalSession(window);
    EXPECT_TRUE(ModalRunner::instance().hasSession(session));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    ModalRunner::instance().endModalSession(session);
    EXPECT_FALSE(ModalRunner::instance().hasSession(session));
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    // Ending a session gives back the modality but does not hide the window.
    EXPECT_TRUE(window->isVisible());
}

} // namespace
