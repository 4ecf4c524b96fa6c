#pragma once
// Placing child views by springs and constraints, on Qt:
// - anchor(): keep a child's distances to chosen edges of its parent on every resize (the
//   autoresizing mask: an edge not anchored is the flexible one);
// - fill(): pin a child to all four edges (a zero-margin grid layout, so several children may
//   fill the same parent, one over the other);
// - centre(): centre a child in its parent.
// Named constraints of the layouts stay visible as the constants passed to setFixedWidth() and the
// like at the call site.

#include <QFlags>

class QGridLayout;
class QWidget;

namespace qm::ui {

enum class Edge { Left = 1, Right = 2, Top = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Edges, Edge)
Q_DECLARE_OPERATORS_FOR_FLAGS(Edges)

// Keeps the child's current distances to `edges` of its parent from now on. With both left and
// right (or top and bottom) the child stretches; with neither it keeps its offset from the left
// (top). A second call replaces the first.
void anchor(QWidget *child, Edges edges);

// The zero-margin grid layout of `parent` that fill() and centre() use (made on first use).
QGridLayout *fillLayout(QWidget *parent);
// Adds the child to the parent and pins it to all four edges.
void fill(QWidget *parent, QWidget *child);
// Adds the child to the parent and centres it at its size hint.
void centre(QWidget *parent, QWidget *child);

} // namespace qm::ui
