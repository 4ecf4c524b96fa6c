// The navigation stack: the root stays when going back, a pushed page shows until it is popped,
// and a new root replaces every page.

#include "ui/platform/NavigationStack.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

TEST(NavigationStackTest, TheRootStaysAndPushedPagesPop)
{
    qm::ui::NavigationStack stack;
    EXPECT_EQ(stack.rootView(), nullptr);
    EXPECT_FALSE(stack.popView());
    auto *root = new QWidget;
    stack.setRootView(root);
    EXPECT_EQ(stack.rootView(), root);
    EXPECT_EQ(stack.currentWidget(), root);
    EXPECT_FALSE(stack.popView()) << "back at the root does nothing";
    EXPECT_EQ(stack.rootView(), root);

    QPointer<QWidget> pushed = new QWidget;
    stack.pushView(pushed);
    EXPECT_EQ(stack.topView(), pushed.data());
    EXPECT_EQ(stack.currentWidget(), pushed.data());
    EXPECT_TRUE(stack.popView());
    EXPECT_TRUE(pushed.isNull());
    EXPECT_EQ(stack.currentWidget(), root);

    QPointer<QWidget> oldRoot = root;
    auto *other = new QWidget;
    stack.pushView(new QWidget);
    stack.setRootView(other);
    EXPECT_TRUE(oldRoot.isNull());
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.rootView(), other);
}

} // namespace
