#pragma once
// Fixture for widget tests under QT_QPA_PLATFORM=offscreen: makes top-level widgets that it
// deletes after the test, shows them and waits until they are exposed, and loads the
// localisation tables once.

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace qm::test {

class WidgetTest : public ::testing::Test
{
protected:
    // The network is reachable, whatever the machine's interfaces and routes say; a test of the
    // unreachable case sets its own answer (qm::Reachability::setOverride).
    WidgetTest();
    ~WidgetTest() override;
    static void SetUpTestSuite();
    void TearDown() override;

    // A top-level widget (or a widget with the given parent) deleted after the test.
    template<class W, class... Args>
    W *make(Args &&...args)
    {
        W *w = new W(std::forward<Args>(args)...);
        m_owned.emplace_back(w);
        return w;
    }
    // Takes ownership of a widget made elsewhere.
    template<class W>
    W *adopt(W *w)
    {
        m_owned.emplace_back(w);
        return w;
    }

    // Shows the window, makes it active and waits until it is exposed.
    static bool showAndWait(QWidget *window);
    // Runs pending events and deferred deletes.
    static void processEvents();
    // Turns the loop until no animation under `root` runs (a slide-in has reached its place).
    static bool waitForAnimations(QObject *root);
    // Rests the pointer over `local` in `widget` and tells the widget of the movement directly,
    // so that it does not depend on which window the platform finds under the pointer.
    static void restPointerAt(QWidget *widget, const QPoint &local);
    // Rests the pointer in the screen's bottom-right corner, away from the test's windows.
    static void parkPointer();

private:
    std::vector<QPointer<QWidget>> m_owned;
};

// Loads the localisation tables of the build tree into the application (once).
void installTestTranslations();

} // namespace qm::test
