#pragma once
// The text a widget shows a person, for assistive tools and a robot user: a button's, a label's,
// a field's text, a painted text's `text` property or the accessible name; for a composite view
// (a table's cell view), the texts of its shown children in order, joined by " | ".

#include <QString>

class QWidget;

namespace qm::ui {

QString shownText(const QWidget *widget);
QString shownTextWithin(const QWidget *widget);

} // namespace qm::ui
