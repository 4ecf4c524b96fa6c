#pragma once
// Builders of attributed texts. An attributed text is rich text (Qt's HTML subset) in a QString, as
// QLabel, ZQHyperlinkTextField and QTextDocument show it; every plain text given is escaped, so
// a title or name from a speaker is never read as markup.

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariantMap>

namespace qm::ui {

// The text as a link to `address` (the text itself when none), blue and underlined.
QString hyperlinkFromString(const QString &text);
QString hyperlinkFromString(const QString &text, const QString &address);

// Attributes of an attributed text: "font" (QFont), "color" (QColor), "lineSpacing" (double,
// points), "kerning" (double, points between characters), "alignment" (Qt::Alignment as int).
struct TextAttributes
{
    QFont font;
    QColor color;
    Qt::Alignment alignment = {};
    double lineSpacing = 0;
    double kerning = 0;
};

// The system font of 18 points when `font` is null (default-constructed without family), black
// when `color` is invalid. The alignment is kept but, as the paragraph style carries only the line
// spacing, not applied.
TextAttributes attributesForColor(const QColor &color, const QFont *font, Qt::Alignment alignment = {},
                                  double lineHeight = 0, double kerning = 0);

QString attributedString(const QString &text);
QString attributedString(const QString &text, const TextAttributes &attributes);
QString attributedString(const QString &text, const QColor &color, const QFont *font, Qt::Alignment alignment = {},
                         double lineHeight = 0, double kerning = 0);

// A copy of `plain` with `attributes` over the characters [start, start + length) and the rest as
// plain text. Out-of-range parts are clipped.
QString attributedStringWithUpdatedAttributes(const QString &plain, const TextAttributes &attributes, int start,
                                              int length);

// `plain` in `attributes`, with the characters [start, start + length) a link to `address` in
// `linkColor` with a single underline. Out-of-range parts are clipped; no link when nothing is left
// of the range or `address` is empty.
QString attributedStringWithLink(const QString &plain, const TextAttributes &attributes, int start, int length,
                                 const QString &address, const QColor &linkColor);

} // namespace qm::ui
