/*
 * Checks which widget the keyboard focus ring surrounds and where it is drawn. The fixture
 * installs the ring, builds a window with two buttons and a text field, and focuses the first
 * button without the keyboard. The tests then move the focus by Tab or mouse, let the events
 * settle and read the ring's widget and frame. A button gets the ring from the keyboard but loses
 * it on a click, while a text field has it either way.
 */
#include "support/ui/WidgetFixture.h"
#include "ui/platform/FocusRing.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using qm::ui::FocusRing;

namespace {

class FocusRingTest : public qm::test::WidgetTest
{
protected:
    void SetUp() override
    {
        FocusRing::install();
        window = make<QWidget>();
        auto *layout = new QVBoxLayout(window);
        first = new QPushButton(QStringLiteral("First"));
        second = new QPushButton(QStringLiteral("Second"));
        field = new QLineEdit;
        // Adding the widgets gives them the window as parent in this order, so Tab goes from the
        // first button to the second.
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(field);
        window->resize(300, 200);
        window->show();
        QApplication::setActiveWindow(window);
        // Widgets receive the focus only in an active window, so a failure here stops the test
        // before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        first->setFocus();
        settle();
    }

    void TearDown() override
    {
        // The ring is shared through instance(), so each test takes it away again and the next
        // SetUp installs it anew.
        FocusRing::remove();
        qm::test::WidgetTest::TearDown();
    }

    static void settle()
    {
        // The ring follows once the events at hand are handled.
        QCoreApplication::processEvents();
        // A second pass picks up events that were posted while the first one was running.
        QCoreApplication::processEvents();
    }

    // Gives the ring's frame in window coordinates, kOutset larger on each side. If kOutset were
    // 3, a widget at (10, 10) sized 80 by 24 would give (7, 7) sized 86 by 30.
    QRect expectedFrame(QWidget *w) const
    {
        const int k = FocusRing::kOutset;
        return QRect(w->mapTo(window, QPoint()), w->size()).adjusted(-k, -k, k, k);
    }

    QWidget *window = nullptr;
    QPushButton *first = nullptr;
    QPushButton *second = nullptr;
    QLineEdit *field = nullptr;
};

TEST_F(FocusRingTest, TabShowsTheRingAroundTheNewFocusAndAClickHidesItForAButton)
{
    EXPECT_EQ(FocusRing::instance()->ringed(), nullptr); // a button focused without the keyboard
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(FocusRing::instance()->ringed(), second);
    EXPECT_EQ(FocusRing::instance()->ringFrame(), expectedFrame(second));

    // Moved with the widget it rings.
    window->resize(360, 260);
    settle();
    // The expected frame is worked out again from the button's new geometry, so a ring left at its
    // old place fails.
    EXPECT_EQ(FocusRing::instance()->ringFrame(), expectedFrame(second));

    QTest::mouseClick(first, Qt::LeftButton);
    settle();
    EXPECT_EQ(FocusRing::instance()->ringed(), nullptr);
}

TEST_F(FocusRingTest, ATextFieldShowsTheRingHoweverItGotTheFocus)
{
    QTest::mouseClick(field, Qt::LeftButton);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(FocusRing::instance()->ringed(), field);
    EXPECT_EQ(FocusRing::instance()->ringFrame(), expectedFrame(field));

    field->hide();
    settle();
    // With no ringed widget at all, the ring has neither stayed over the hidden field nor passed
    // to a button.
    EXPECT_EQ(FocusRing::instance()->ringed(), nullptr);
}

} // namespace
