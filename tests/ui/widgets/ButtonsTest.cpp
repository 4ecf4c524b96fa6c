/*
 * Drives the button widgets through their public getters, delegates and hand-made Qt events, then
 * compares the state they report. Each test builds its own widgets and runs as one sequence, so
 * many checks depend on what the previous step left behind, such as a title that is still waiting
 * to be rebuilt. Small delegate structs count or record callbacks, and mouse and hover events are
 * sent directly, so results are there as soon as the send returns. The last test lays the buttons
 * side by side, renders them and samples single pixels.
 */
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomButton.h"
#include "ui/widgets/ZQDayAlarmButton.h"
#include "ui/widgets/ZQDefaultButton.h"
#include "ui/widgets/ZQDoubleClickButton.h"
#include "ui/widgets/ZQHoverButtonOpacity.h"
#include "ui/widgets/ZQTrackedButton.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTest>
#include <QTextDocument>

#include <functional>

namespace {

class ButtonsTest : public qm::test::WidgetTest
{
};

QImage filled(const QColor &color, QSize size = QSize(40, 40))
{
    // A QImage made from a size and format starts with undefined pixels, so it has to be filled
    // before anyone reads it.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

void enter(QWidget *w)
{
    // sendEvent delivers at once and the real pointer stays put, so a caller can check the hover
    // state on its next line.
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(w, &event);
}

void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

TEST_F(ButtonsTest, SetFontWaitsForTheNextTitleOrEnabledChange)
{
    using Trigger = std::function<void(qm::ui::TxtFontButton *)>;
    // Each trigger runs on newly made buttons, because a button that has already taken the large
    // font could not show the delay again.
    const std::vector<std::pair<const char *, Trigger>> triggers = {
        {"title", [](qm::ui::TxtFontButton *b) { b->setTitle(QStringLiteral("Next")); }},
        {"disabled", [](qm::ui::TxtFontButton *b) { b->setEnabled(false); }},
    };
    QFont big = qm::ui::regularGuiFont(14);
    // Only the size differs from the default title font, so comparing point sizes is enough to
    // tell which font the title is using.
    big.setPointSizeF(30);
    for (const auto &[name, trigger] : triggers) {
        // The casts give both entries one type, which a braced list in a range-for needs.
        for (qm::ui::TxtFontButton *button :
             {static_cast<qm::ui::TxtFontButton *>(make<ZQCommonButton>()), static_cast<qm::ui::TxtFontButton *>(make<ZQCustomTextButton>())}) {
            SCOPED_TRACE(std::string(name) + " " + button->metaObject()->className());
            EXPECT_EQ(button->titleFont().pointSizeF(), 14.0);
            EXPECT_EQ(button->titleColor(), QColor(Qt::white));
            // The qualified call reads the font held by QWidget itself. The button's setFont
            // stores its font separately, readable through txtFont.
            const QFont widgetFont = button->QWidget::font();
            button->setFont(big);
            EXPECT_EQ(button->txtFont().pointSizeF(), 30.0);
            EXPECT_EQ(button->titleFont().pointSizeF(), 14.0); // not yet
            EXPECT_EQ(button->QWidget::font(), widgetFont);     // the control's own font stays
            trigger(button);
            EXPECT_EQ(button->titleFont().pointSizeF(), 30.0);
            EXPECT_EQ(button->titleColor(), QColor(Qt::white)); // white also when disabled
        }
    }
    auto *setup = make<ZQInitialSetupButton>();
    EXPECT_EQ(setup->titleFont().pointSizeF(), 10.0);
    // No font was set on this button, so the enabled change has nothing waiting and the title
    // stays at 10 points.
    setup->setEnabled(false);
    EXPECT_EQ(setup->titleFont().pointSizeF(), 10.0);
    EXPECT_FALSE(setup->image().isNull());
    EXPECT_FALSE(setup->alternateImage().isNull());
    EXPECT_EQ(make<ZQFontButton>()->font().pointSizeF(), 12.0);
    auto *cell = make<ZQButtonCell>();
    EXPECT_EQ(cell->font().pointSizeF(), 12.0);
    EXPECT_EQ(cell->palette().color(QPalette::ButtonText), QColor(Qt::white));
}

TEST_F(ButtonsTest, DefaultButtonColoursAndImages)
{
    auto *button = make<ZQDefaultButton>();
    button->resize(100, 30);
    button->setText(QStringLiteral("A"));
    EXPECT_TRUE(button->isBordered());
    // Text alone creates no attributed title. It first appears when a text colour is set.
    EXPECT_FALSE(button->attributedTitle());

    // The coloured title copies the text as it stands at this moment, "A", and does not follow
    // later setText calls.
    button->setTextColor(Qt::red);
    ASSERT_TRUE(button->attributedTitle());
    EXPECT_EQ(button->attributedTitle()->text, QStringLiteral("A"));
    button->setText(QStringLiteral("B"));
    button->setTextColor(Qt::red); // the colour it holds: the title is not rebuilt
    EXPECT_EQ(button->attributedTitle()->text, QStringLiteral("A"));
    // A colour different from the held one rebuilds the title, which now picks up the "B" that was
    // set two steps earlier.
    button->setTextColor(Qt::green);
    EXPECT_EQ(button->attributedTitle()->text, QStringLiteral("B"));
    EXPECT_EQ(button->attributedTitle()->color, QColor(Qt::green));
    button->setAlternativeTextColor(Qt::yellow);
    EXPECT_EQ(button->attributedAlternateTitle()->color, QColor(Qt::yellow));

    // Without a disabled image an enabled change leaves the images alone.
    button->setBackgroundImage(filled(Qt::blue));
    EXPECT_FALSE(button->isBordered());
    EXPECT_TRUE(button->imageOverlapsTitle());
    EXPECT_EQ(button->image().size(), QSize(100, 30)); // stretched to the frame when set
    EXPECT_EQ(button->image().pixelColor(50, 15), QColor(Qt::blue));
    button->setEnabled(false);
    EXPECT_EQ(button->image().pixelColor(50, 15), QColor(Qt::blue));
    button->setEnabled(true);

    // With one: switches between the background and the disabled image, not at once.
    button->setDisabledImage(filled(Qt::gray));
    // With a picture of its own for the disabled state the button stops dimming its image. Taking
    // that picture away further down turns dimming on again.
    EXPECT_FALSE(button->imageDimsWhenDisabled());
    EXPECT_EQ(button->image().pixelColor(50, 15), QColor(Qt::blue));
    // The swap happens on the enabled change, so setting the disabled image while the button was
    // enabled left the blue one showing.
    button->setEnabled(false);
    EXPECT_EQ(button->image().pixelColor(50, 15), QColor(Qt::gray));
    button->setEnabled(true);
    EXPECT_EQ(button->image().pixelColor(50, 15), QColor(Qt::blue));

    button->resize(200, 60); // images are not resized later
    EXPECT_EQ(button->backgroundImage().size(), QSize(100, 30));

    // A null image removes the disabled picture instead of showing an empty one.
    button->setDisabledImage(QImage());
    EXPECT_TRUE(button->imageDimsWhenDisabled());
    button->setBackgroundImage(QImage()); // none: the bordered look comes back
    EXPECT_TRUE(button->isBordered());
    EXPECT_TRUE(button->image().isNull());
}

struct DoubleClicks : ZQDoubleClickButtonDelegateProtocol
{
    // Counts reports, not clicks: a series of three clicks gives two, because the first is an
    // ordinary click.
    int count = 0;
    void clickableBoxDoubleClicked(ZQDoubleClickButton *) override { ++count; }
};

TEST_F(ButtonsTest, DoubleClickButtonCountsEveryClickOfASeries)
{
    auto *button = make<ZQDoubleClickButton>();
    button->resize(60, 24);
    DoubleClicks delegate;
    button->setDelegate(&delegate);
    int clicked = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicked; });

    // Timestamps are set by hand, so whether two presses belong to one series does not depend on
    // how fast the test runs.
    quint64 time = 100000;
    auto send = [&](QEvent::Type type, quint64 at) {
        // Qt's buttons argument holds what is still down after the event, so a release passes
        // NoButton there while the button argument stays left.
        QMouseEvent event(type, QPointF(10, 10), button->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(at);
        QCoreApplication::sendEvent(button, &event);
    };
    // A single click is a normal click.
    send(QEvent::MouseButtonPress, time);
    send(QEvent::MouseButtonRelease, time + 10);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(delegate.count, 0);
    // Second click (Qt's double click) and a third one: each reported, none clicks.
    send(QEvent::MouseButtonDblClick, time + 100);
    send(QEvent::MouseButtonRelease, time + 110);
    // Qt sends the third press of a quick series as a plain press, not as a double click, so the
    // button has to recognise the series without relying on the event type.
    send(QEvent::MouseButtonPress, time + 200);
    send(QEvent::MouseButtonRelease, time + 210);
    EXPECT_EQ(button->clickCount(), 3);
    EXPECT_EQ(delegate.count, 2);
    EXPECT_EQ(clicked, 1);
    // Long after: a single click again.
    send(QEvent::MouseButtonPress, time + 5000);
    send(QEvent::MouseButtonRelease, time + 5010);
    // This press comes 4800 ms after the previous one at +200, so the count restarts at 1 and the
    // normal signal fires again.
    EXPECT_EQ(button->clickCount(), 1);
    EXPECT_EQ(clicked, 2);
    EXPECT_EQ(delegate.count, 2);
}

TEST_F(ButtonsTest, SearchTabKeepsItsBoldBlueTitleOnlyWhileChosen)
{
    const QColor blue = qm::ui::rgb255(40, 157, 243);
    // Both runs take the same path of press, release, enter and leave. They differ only at the
    // end, where the selected flag decides what remains.
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen);
        auto *tab = make<ZQGlobalSearchTabButton>();
        tab->resize(80, 24);
        tab->setTitle(QStringLiteral("Songs"));
        EXPECT_EQ(tab->titleColor(), QColor(Qt::white));
        EXPECT_FALSE(tab->titleFont().bold());
        tab->setIsSelected(chosen);
        int clicked = 0;
        QObject::connect(tab, &QAbstractButton::clicked, [&] { ++clicked; });
        QTest::mousePress(tab, Qt::LeftButton);
        // Pressing gives the blue bold look at once, even to a tab that is not selected.
        EXPECT_EQ(tab->titleColor(), blue);
        EXPECT_TRUE(tab->titleFont().bold());
        QTest::mouseRelease(tab, Qt::LeftButton);
        EXPECT_EQ(clicked, 1); // the standard press handling sends the action
        enter(tab);
        EXPECT_EQ(tab->titleColor(), blue); // entering changes nothing
        leave(tab);
        // Leaving is the step that consults the selected flag: a selected tab stays blue and bold,
        // another goes back to white and regular.
        EXPECT_EQ(tab->titleColor(), chosen ? blue : QColor(Qt::white));
        EXPECT_EQ(tab->titleFont().bold(), chosen);
    }
}

// Checks the order inside the button as well: the hover state must already be updated when the
// delegate is called. A callback that still sees the old state records "?" and fails the
// comparison.
struct Hover : ZQTrackedButtonDelegate
{
    std::vector<std::string> calls;
    void trackedButtonMouseEntered(ZQTrackedButton *b) override { calls.push_back(b->isMouseOver() ? "in" : "?"); }
    void trackedButtonMouseExited(ZQTrackedButton *b) override { calls.push_back(b->isMouseOver() ? "?" : "out"); }
};

TEST_F(ButtonsTest, HoverIsReportedAndShown)
{
    auto *tracked = make<ZQTrackedButton>();
    Hover hover;
    tracked->setDelegate(&hover);
    tracked->setSpkIP(QStringLiteral("127.0.0.5"));
    tracked->additionalProperties().insert(QStringLiteral("norImage"), filled(Qt::red));
    enter(tracked);
    leave(tracked);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    EXPECT_EQ(hover.calls, (std::vector<std::string>{"in", "out"}));
    EXPECT_EQ(tracked->spkIP(), QStringLiteral("127.0.0.5"));
    tracked->setDelegate(nullptr);
    enter(tracked); // no delegate: only the state
    EXPECT_TRUE(tracked->isMouseOver());

    auto *opacity = make<ZQHoverButtonOpacity>();
    EXPECT_DOUBLE_EQ(opacity->opacity(), 0.7);
    EXPECT_EQ(opacity->shadowColor(), QColor(Qt::black));
    enter(opacity);
    EXPECT_DOUBLE_EQ(opacity->opacity(), 1.0);
    // Hovering changes two things together, opacity from 0.7 to 1.0 and the shadow away from
    // black.
    EXPECT_NE(opacity->shadowColor(), QColor(Qt::black));
    leave(opacity);
    EXPECT_DOUBLE_EQ(opacity->opacity(), 0.7);
    opacity->resize(30, 20);
    ASSERT_TRUE(showAndWait(opacity));
    // The tracking area is in the button's own coordinates and covers its full 30 by 20 size.
    EXPECT_EQ(opacity->trackingArea(), QRect(0, 0, 30, 20));
}

TEST_F(ButtonsTest, StylingObjectAndCentredTitleAndDayChain)
{
    // The styler is not the button being tested. It applies its look to a plain QPushButton handed
    // to it.
    ZQCustomButton styler;
    auto *plain = make<QPushButton>();
    styler.setButtonProperty(plain, QStringLiteral("OK"));
    EXPECT_EQ(plain->text(), QStringLiteral("OK"));
    EXPECT_EQ(plain->font().pointSizeF(), 12.0);
    EXPECT_EQ(plain->palette().color(QPalette::ButtonText), QColor(Qt::white));
    // colorWithRed takes fractions from 0 to 1, unlike rgb255, hence the divisions by 255.
    EXPECT_EQ(plain->palette().color(QPalette::Button), qm::ui::colorWithRed(36 / 255.0, 98 / 255.0, 197 / 255.0));
    // The styler returns HTML, so it is parsed back here. Had the tags in the input not been
    // escaped, the plain text would read "Yes".
    QTextDocument doc;
    doc.setHtml(styler.setLabelFont(QStringLiteral("<b>Yes</b>")));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("<b>Yes</b>")); // the text, never markup

    auto *centred = make<ZQVerticallyCenteredButtonCell>();
    centred->resize(90, 40);
    const QFontMetricsF metrics(centred->font());
    // Only the vertical placement is recomputed, while x and width pass through. With an ascent of
    // 12, for instance, y is (40 - 12) * 0.5 = 14, and the height shrinks to that of a capital
    // letter.
    const QRectF r = centred->drawTitle(QStringLiteral("Go"), QRectF(5, 0, 80, 40));
    EXPECT_EQ(r.x(), 5);
    EXPECT_EQ(r.width(), 80);
    EXPECT_NEAR(r.y(), (40 - metrics.ascent()) * 0.5, 1e-6);
    EXPECT_NEAR(r.height(), metrics.capHeight(), 1e-6);

    // Seven links from Saturday, in chain order.
    auto *parent = make<QWidget>();
    // These pointers do not own the buttons. The parent widget deletes those still alive at the
    // end.
    std::vector<ZQDayAlarmButton *> days;
    for (int i = 0; i < 7; ++i)
        days.push_back(new ZQDayAlarmButton(parent));
    for (int i = 0; i + 1 < 7; ++i)
        days[size_t(i)]->setNextButton(days[size_t(i) + 1]);
    // Each step sets one more bit, so seven links give 1 + 2 + 4 + ... + 64 = 127. The limit on
    // walked ends the loop even if the chain ran in a circle.
    int bits = 0, walked = 0;
    for (QObject *at = days[0]; at && walked < 7; at = static_cast<ZQDayAlarmButton *>(at)->nextButton())
        bits |= (1 << walked++);
    EXPECT_EQ(walked, 7);
    EXPECT_EQ(bits, 127);
    delete days[6];
    EXPECT_EQ(days[5]->nextButton(), nullptr); // a link never dangles
    auto *label = new ZQDayAlarmLabel(parent);
    // A label's link accepts a day button as well as another label.
    label->setNextLabel(days[0]);
    EXPECT_EQ(label->nextLabel(), days[0]);

    // Links by name, as an interface file gives them, resolved in the window when polished.
    auto *form = make<QWidget>();
    // One label sits a level deeper than the other, so finding "sunday" by name takes more than a
    // search among siblings.
    auto *inner = new QWidget(form);
    auto *saturday = new ZQDayAlarmLabel(inner);
    auto *sunday = new ZQDayAlarmLabel(form);
    sunday->setObjectName(QStringLiteral("sunday"));
    saturday->setProperty("nextLabelName", QStringLiteral("sunday"));
    sunday->setProperty("nextLabelName", QStringLiteral("nowhere"));
    // Polishing resolves the names without showing the window. It comes after both labels have
    // their names and properties, and a name that matches nothing leaves the link null.
    form->ensurePolished();
    saturday->ensurePolished();
    sunday->ensurePolished();
    EXPECT_EQ(saturday->nextLabel(), sunday);
    EXPECT_EQ(sunday->nextLabel(), nullptr);
}

TEST_F(ButtonsTest, ButtonsRenderToPng)
{
    auto *panel = make<QWidget>();
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, qm::ui::darkListColor());
    panel->setPalette(p);
    panel->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(panel);
    auto *common = new ZQCommonButton;
    common->setTitle(QStringLiteral("Common"));
    auto *pressed = new ZQCommonButton;
    pressed->setTitle(QStringLiteral("Pressed"));
    // Gives the pressed look without a mouse event, and it lasts until the picture is taken.
    pressed->setDown(true);
    auto *text = new ZQCustomTextButton;
    text->setTitle(QStringLiteral("Text"));
    auto *setup = new ZQInitialSetupButton;
    setup->setTitle(QStringLiteral("Setup"));
    auto *def = new ZQDefaultButton;
    def->setText(QStringLiteral("Default"));
    def->setTextColor(Qt::black);
    auto *tab = new ZQGlobalSearchTabButton;
    tab->setTitle(QStringLiteral("Tab"));
    tab->setSelectedButton();
    auto *hover = new ZQHoverButtonOpacity;
    hover->setText(QStringLiteral("Hover"));
    auto *styled = new QPushButton;
    // The styler is a temporary that is gone after this statement, while the look stays on the
    // button.
    ZQCustomButton().setButtonProperty(styled, QStringLiteral("OK"));
    // The list type is spelled out because the pointers have different classes and no common type
    // can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{common, pressed, text, setup, def, tab, hover, styled}) {
        // One fixed size makes the sample points below meaningful: (40, 3) is the horizontal
        // middle, close to the top edge.
        w->setFixedSize(80, 28);
        layout->addWidget(w);
    }
    ASSERT_TRUE(showAndWait(panel));
    EXPECT_FALSE(qm::test::renderToPng(panel, QStringLiteral("buttons")).isEmpty());
    const QImage image = qm::test::renderImage(panel);
    // The picture is in device pixels and geometry in logical ones. At a ratio of 2 the offset
    // (40, 3) becomes (80, 6).
    const qreal ratio = panel->devicePixelRatio();
    // The pressed common button shows "button_pressed_bg" (blue), the normal one "button_normal_bg".
    EXPECT_EQ(image.pixelColor((pressed->geometry().topLeft() + QPoint(40, 3)) * ratio), qm::ui::rgb255(40, 157, 253));
    EXPECT_EQ(image.pixelColor((common->geometry().topLeft() + QPoint(40, 3)) * ratio), qm::ui::rgb255(58, 59, 61));
    EXPECT_EQ(image.pixelColor((tab->geometry().topLeft() + QPoint(2, 2)) * ratio), qm::ui::rgb255(33, 34, 35));
}

} // namespace
