#pragma once
// The integer tag of a view: a property, so that interface files can set it
// (<property name="tag" stdset="0"><number>100500</number></property>).

class QObject;
class QWidget;

namespace qm::ui {

inline constexpr char kTagProperty[] = "tag";

// 0 when no tag was set.
long long tag(const QObject *view);
void setTag(QObject *view, long long tag);

// The view itself when it has the tag, else the first descendant with it (depth first, in child
// order); nullptr when none has it.
QWidget *viewWithTag(QWidget *root, long long tag);

} // namespace qm::ui
