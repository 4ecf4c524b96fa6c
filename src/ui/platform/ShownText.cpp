/*
 * Finds a readable text for a widget by trying sources in a fixed order: the accessible name, the
 * known widget classes, a window's title, then a `text` property. The composite form gathers the
 * texts of descendants only when the widget has none of its own.
 */
#include "ui/platform/ShownText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace qm::ui {

namespace {

QString withoutMarks(QString text)
{
    // A mnemonic mark is no part of what a person reads, nor is a control character.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // Doubled marks are parked as a control character meanwhile, so "Save && &Quit" becomes "Save
    // & Quit". They must be put back before control characters are stripped.
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return text;
}

} // namespace

QString shownText(const QWidget *w)
{
    if (!w)
        return {};
    // A widget that paints its own text names it for assistive tools.
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return withoutMarks(b->text());
    // A matching class ends the search even when its text is empty.
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (const auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    if (const auto *t = qobject_cast<const QTextEdit *>(w))
        return t->toPlainText().left(200);
    if (w->isWindow())
        return w->windowTitle();
    const QVariant text = w->property("text");
    if (text.canConvert<QString>())
        return text.toString();
    return {};
}

QString shownTextWithin(const QWidget *widget)
{
    if (!widget)
        return {};
    const QString own = shownText(widget);
    if (!own.isEmpty())
        return own;
    QStringList parts;
    // The search is recursive, so nested widgets count too, and a composite child with a text adds
    // it beside those of its own children.
    for (const QWidget *child : widget->findChildren<const QWidget *>()) {
        if (child->isHidden())
            continue;
        const QString text = shownText(child);
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QStringLiteral(" | "));
}

} // namespace qm::ui
