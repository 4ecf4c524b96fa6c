#pragma once
// A window that belongs to another one: the window manager keeps it above its owner, so a click
// on the owner (or another window opening over the owner) never hides it behind the owner.
//
//   qm::ui::keepOverOwner(settingsWindow, mainWindow);
//
// Set before the window is first shown (the window system reads it when it maps the window); the
// top-level windows of both widgets are meant. A plain window (Qt::Window) becomes a dialog
// (Qt::Dialog), the one kind whose owner the window system tells the window manager. Nothing
// happens when either is missing or both are the same window.

class QWidget;

namespace qm::ui {

void keepOverOwner(QWidget *window, QWidget *owner);

} // namespace qm::ui
