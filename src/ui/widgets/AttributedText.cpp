/*
 * Turns plain text and font, colour and spacing settings into HTML strings for Qt's rich text.
 * Text passes through escaped and attributes through spanStyle, and the public builders wrap the
 * two in spans or anchors. The range builders cut the plain text before escaping it, so positions
 * count characters of the plain string, not of the markup. Nothing is kept between calls.
 */
#include "ui/widgets/AttributedText.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QStringList>

namespace qm::ui {

namespace {

QString spanStyle(const TextAttributes &a)
{
    QStringList style;
    // The value sits in single quotes inside a double-quoted attribute: toHtmlEscaped takes care
    // of the double quote, and apostrophes are dropped.
    if (!a.font.family().isEmpty())
        style << QStringLiteral("font-family:'%1'").arg(a.font.family().toHtmlEscaped().replace(QLatin1Char('\''), QString()));
    // A QFont holds its size in pixels or in points and answers -1 for the other, so one branch at
    // most applies.
    if (a.font.pixelSize() > 0)
        style << QStringLiteral("font-size:%1px").arg(a.font.pixelSize());
    else if (a.font.pointSizeF() > 0)
        style << QStringLiteral("font-size:%1pt").arg(a.font.pointSizeF());
    if (a.font.bold())
        style << QStringLiteral("font-weight:bold");
    if (a.font.italic())
        style << QStringLiteral("font-style:italic");
    if (a.color.isValid())
        style << QStringLiteral("color:%1").arg(a.color.name(QColor::HexArgb));
    // Negative kerning is written too and pulls characters together; only 0 is left out.
    if (a.kerning != 0)
        style << QStringLiteral("letter-spacing:%1px").arg(a.kerning);
    // The spacing is extra room on top of the font's own height: 4 with a font 22 high gives 26px.
    if (a.lineSpacing > 0)
        style << QStringLiteral("line-height:%1px").arg(a.lineSpacing + QFontMetricsF(a.font).height());
    return style.join(QLatin1Char(';'));
}

QString escaped(const QString &plain)
{
    // Escaping must come first, or the inserted breaks would be escaped as well: "a<b", newline,
    // "c" becomes "a&lt;b<br/>c".
    QString html = plain.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return html;
}

} // namespace

QString hyperlinkFromString(const QString &text)
{
    return hyperlinkFromString(text, text);
}

QString hyperlinkFromString(const QString &text, const QString &address)
{
    return QStringLiteral("<a href=\"%1\" style=\"color:#0000ff;text-decoration:underline\">%2</a>")
        .arg(address.toHtmlEscaped(), escaped(text));
}

TextAttributes attributesForColor(const QColor &color, const QFont *font, Qt::Alignment alignment, double lineHeight,
                                  double kerning)
{
    TextAttributes a;
    if (font) {
        a.font = *font;
    } else {
        a.font = QApplication::font();
        // Set in pixels, so spanStyle writes 18px whatever size the application font had.
        a.font.setPixelSize(18);
    }
    a.color = color.isValid() ? color : QColor(Qt::black);
    a.alignment = alignment;
    a.lineSpacing = lineHeight;
    a.kerning = kerning;
    return a;
}

QString attributedString(const QString &text)
{
    return escaped(text);
}

QString attributedString(const QString &text, const TextAttributes &attributes)
{
    // Both values go into one arg call; chained calls would replace a "%2" found inside the text
    // itself.
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(spanStyle(attributes), escaped(text));
}

QString attributedString(const QString &text, const QColor &color, const QFont *font, Qt::Alignment alignment,
                         double lineHeight, double kerning)
{
    return attributedString(text, attributesForColor(color, font, alignment, lineHeight, kerning));
}

QString attributedStringWithUpdatedAttributes(const QString &plain, const TextAttributes &attributes, int start,
                                              int length)
{
    // For "Hello" with start 3 and length 10, from is 3 and to is held at 5, so "lo" gets the
    // attributes.
    const int from = qBound(0, start, int(plain.size()));
    const int to = qBound(from, from + qMax(0, length), int(plain.size()));
    return escaped(plain.left(from)) + attributedString(plain.mid(from, to - from), attributes)
        + escaped(plain.mid(to));
}

QString attributedStringWithLink(const QString &plain, const TextAttributes &attributes, int start, int length,
                                 const QString &address, const QColor &linkColor)
{
    const int from = qBound(0, start, int(plain.size()));
    const int to = qBound(from, from + qMax(0, length), int(plain.size()));
    if (from == to || address.isEmpty())
        return attributedString(plain, attributes);
    // The anchor carries the full style again with its own colour, so the link keeps the
    // surrounding font.
    TextAttributes link = attributes;
    link.color = linkColor;
    const QString linkStyle = spanStyle(link) + QStringLiteral(";text-decoration:underline");
    return QStringLiteral("<span style=\"%1\">%2<a href=\"%3\" style=\"%4\">%5</a>%6</span>")
        .arg(spanStyle(attributes), escaped(plain.left(from)), address.toHtmlEscaped(), linkStyle,
             escaped(plain.mid(from, to - from)), escaped(plain.mid(to)));
}

} // namespace qm::ui
