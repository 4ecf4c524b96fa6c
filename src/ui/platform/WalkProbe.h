#pragma once
// What a robot user outside the process may ask of the running application, one line at a time
// over the single-instance socket: where the visible windows, widgets, menu entries and rows are
// on the screen, what they show, and which input reached which window. It only looks; the robot
// acts through the window system, as a person does. On only when QM_WALK_PROBE=1 is set.
//
//   windows                  the shown top-level windows
//   find {"name":..}         widgets and menu entries matching every key given:
//                            name (object name), class (inherits), text, contains (in the text),
//                            tip (tool tip), window (object name or title of its window)
//   items {..}               the rows of the item views that `find` would match ("shown": in sight)
//   input                    the mouse presses and key presses each window has received
//   focus                    the focused widget, the active window, the modal run's depth
//
// Every answer is one line of JSON; an unknown request gets {"error": ...}.

#include <QByteArray>

namespace qm {
class SingleInstance;
}

namespace qm::ui {

class WalkProbe
{
public:
    static bool wanted();
    // Answers the queries of `instance` from now on, and starts counting input.
    static void install(SingleInstance &instance);
    // One request without its newline; the answer without one.
    static QByteArray answer(const QByteArray &request);
};

} // namespace qm::ui
