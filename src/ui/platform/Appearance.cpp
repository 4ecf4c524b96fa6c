/*
 * Gives the application one dark look: font scale, widget style, palette and default font. The
 * order of calls matters: prepareAppearance() sets an environment variable that Qt reads while it
 * starts, so it must run before the application object is made, and installAppearance() needs that
 * object to exist. The style wraps Fusion and takes over just button panels and menu texts,
 * passing the rest on. pointIsPixel() tells whether the font scale took effect.
 */
#include "ui/platform/Appearance.h"

#include "ui/platform/Color.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>

namespace qm::ui {

namespace {

// Qt turns points into pixels by the logical DPI; at 72 a point is a pixel.
constexpr int kPointIsPixelDpi = 72;

// Set by the first installAppearance() that finds a QApplication and not cleared afterwards.
bool g_installed = false; // main thread only

// The proxy takes ownership of the Fusion style passed to it.
class ApplicationStyle : public QProxyStyle
{
public:
    ApplicationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Returning here keeps Fusion's gradient and frame from being painted. Other primitives,
        // tool button panels among them, still look as Fusion draws them.
        if (element == PE_PanelButtonCommand || element == PE_PanelButtonBevel) {
            drawFlatButton(option, painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Menu titles may carry a control character for the other platform's menu bar (the first
    // menu's title ends in ESC); it is not drawn here.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_MenuBarItem || element == CE_MenuItem) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                // Works on a copy because the option is const and belongs to the caller; the
                // action's own text stays as it was.
                QStyleOptionMenuItem printable(*item);
                printable.text = withoutControlCharacters(item->text);
                QProxyStyle::drawControl(element, &printable, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Must agree with drawControl(): the incoming size was measured with the full text, so the
    // width of the dropped characters is taken off before Fusion adds its padding. If the text
    // measures 60 in full and 52 when stripped, a width of 80 goes on as 72.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_MenuBarItem || type == CT_MenuItem) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                const QString printable = withoutControlCharacters(item->text);
                if (printable != item->text) {
                    QSize shorter = size;
                    shorter.rwidth() -= item->fontMetrics.horizontalAdvance(item->text)
                                        - item->fontMetrics.horizontalAdvance(printable);
                    return QProxyStyle::sizeFromContents(type, option, shorter, widget);
                }
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

private:
    // Drops the codes below 0x20 except the tab, which Qt uses in a menu item's text to separate
    // the title from the shortcut.
    static QString withoutControlCharacters(const QString &text)
    {
        QString out;
        out.reserve(text.size());
        for (const QChar c : text)
            if (c == QLatin1Char('\t') || c.unicode() >= 0x20)
                out.append(c);
        return out;
    }

    // A flat fill of the button colour, a shade darker while pressed, no gradient and no frame.
    static void drawFlatButton(const QStyleOption *option, QPainter *painter)
    {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        // A flat button shows no panel until it is pressed, not even under the mouse.
        if (button && button->features.testFlag(QStyleOptionButton::Flat) && !(option->state & State_Sunken))
            return;
        // The option's palette carries the widget's colour group, so a disabled button gets the
        // Disabled fill set in applicationPalette().
        QColor fill = option->palette.color(QPalette::Button);
        // Pressed or checked wins over hover. With the palette's (58, 59, 62), whose brightest
        // channel is 62, darker(125) brings that channel to about 50 and lighter(112) to about 69.
        if (option->state & (State_Sunken | State_On))
            fill = fill.darker(125);
        else if (option->state & State_MouseOver)
            fill = fill.lighter(112);
        // The painter is shared with the rest of the widget's drawing, so its pen, brush and hints
        // have to be put back.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(option->rect), 3, 3);
        painter->restore();
    }
};

} // namespace

void prepareAppearance()
{
    // Pixels are points * DPI / 72: a 12 point font takes 12 pixels at 72, where 96 would make it
    // 16.
    qputenv("QT_FONT_DPI", QByteArray::number(kPointIsPixelDpi));
}

bool pointIsPixel()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // False while there is no screen. The DPI is a real number, so it is rounded before the
    // comparison.
    return screen && qRound(screen->logicalDotsPerInchY()) == kPointIsPixelDpi;
}

QPalette applicationPalette()
{
    const QColor white(Qt::white);
    const QColor dimmed = rgb255(255, 255, 255, 0.35);
    QPalette p;
    p.setColor(QPalette::Window, darkListColor());
    p.setColor(QPalette::WindowText, white);
    p.setColor(QPalette::Base, rgb255(24, 25, 26));
    p.setColor(QPalette::AlternateBase, rgb255(41, 42, 44));
    p.setColor(QPalette::Text, white);
    p.setColor(QPalette::BrightText, white);
    p.setColor(QPalette::Button, rgb255(58, 59, 62));
    p.setColor(QPalette::ButtonText, white);
    p.setColor(QPalette::Light, rgb255(90, 91, 94));
    p.setColor(QPalette::Midlight, rgb255(70, 71, 74));
    p.setColor(QPalette::Mid, rgb255(48, 49, 51));
    p.setColor(QPalette::Dark, rgb255(20, 20, 21));
    p.setColor(QPalette::Shadow, QColor(Qt::black));
    p.setColor(QPalette::Highlight, accentBlueColor());
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::Link, accentBlueColor());
    p.setColor(QPalette::LinkVisited, accentBlueColor());
    p.setColor(QPalette::ToolTipBase, rgb255(50, 51, 53));
    p.setColor(QPalette::ToolTipText, white);
    p.setColor(QPalette::PlaceholderText, rgb255(255, 255, 255, 0.4));
    // setColor() without a group writes to all groups, so the Disabled colours have to come after
    // the general ones or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Button, rgb255(45, 46, 48));
    return p;
}

// Makes a new style on each call. QApplication::setStyle() takes ownership; another caller has to
// see to its deletion.
QStyle *makeApplicationStyle()
{
    return new ApplicationStyle;
}

void installAppearance()
{
    // Without a QApplication, as under a plain QCoreApplication, this returns before the flag is
    // set, so a later call can still install.
    if (g_installed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    g_installed = true;
    QApplication::setStyle(makeApplicationStyle());
    // Set after the style, because setStyle() may bring in the style's own palette.
    QApplication::setPalette(applicationPalette());
    // Starts from the current font, so only the size changes and the family stays.
    QFont font = QApplication::font();
    font.setPointSizeF(kApplicationFontPoints);
    QApplication::setFont(font);
}

bool isAppearanceInstalled()
{
    return g_installed;
}

} // namespace qm::ui
