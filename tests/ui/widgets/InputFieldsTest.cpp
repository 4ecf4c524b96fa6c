/*
 * Checks the text fields: their placeholders, colours and fonts, the rectangles they compute for
 * their text, and the keys they handle. Most tests call the field's own methods and compare
 * results, without a window; a window is shown where focus or the rendered picture counts. The
 * rectangle tests measure against the field's natural height instead of fixed numbers, because
 * that height depends on the font. Styled placeholders are rich text, so they pass through a
 * helper that gives back the visible characters.
 */
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Color.h"
#include "ui/widgets/ZQCommonTextField.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQSearchField.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextDocument>

namespace {

class InputFieldsTest : public qm::test::WidgetTest
{
};

// Parses the markup and returns what a reader would see, so the comparisons do not depend on how
// the styling is written.
QString plainOf(const QString &rich)
{
    QTextDocument doc;
    doc.setHtml(rich);
    return doc.toPlainText();
}

TEST_F(InputFieldsTest, PlaceholdersOfTheInputBoxes)
{
    auto *plain = make<ZQCommonTextFieldCell>();
    EXPECT_TRUE(plain->placeholderTitle().isEmpty()); // none given, none styled
    EXPECT_TRUE(plain->placeholderText().isEmpty());
    EXPECT_EQ(plain->echoMode(), QLineEdit::Normal);
    // The angle brackets test that the string is treated as literal text: they must come back as
    // typed and not vanish as markup.
    plain->setPlaceholderString(QStringLiteral("Name <1>"));
    EXPECT_EQ(plainOf(plain->placeholderTitle()), QStringLiteral("Name <1>"));
    EXPECT_EQ(plain->palette().color(QPalette::PlaceholderText), QColor(Qt::gray));
    auto *fromForm = make<ZQCommonTextFieldCell>();
    // The qualified call reaches QLineEdit's own setter, past the field's class. The styled title
    // can then catch up when the field is polished.
    fromForm->QLineEdit::setPlaceholderText(QStringLiteral("Account")); // as a form sets it
    // Triggers the polish that otherwise comes with the first showing. Qt does not repeat it for a
    // widget already polished, so a fresh field is used here.
    fromForm->ensurePolished();
    EXPECT_EQ(plainOf(fromForm->placeholderTitle()), QStringLiteral("Account"));

    auto *secure = make<ZQCommonSecureTextFieldCell>();
    EXPECT_EQ(secure->echoMode(), QLineEdit::Password);
    EXPECT_EQ(secure->placeholderText(), QStringLiteral("Enter password"));
    EXPECT_EQ(plainOf(secure->placeholderTitle()), QStringLiteral("Enter password"));
    // A null string does not clear the secure field's placeholder; the default text stays.
    secure->setPlaceholderString(QString());
    EXPECT_EQ(secure->placeholderText(), QStringLiteral("Enter password"));
    // The echo mode can be changed from outside, but polishing puts the password mode back, so a
    // form cannot leave the input readable.
    secure->setEchoMode(QLineEdit::Normal); // as a form might
    secure->ensurePolished();
    EXPECT_EQ(secure->echoMode(), QLineEdit::Password);

    // The casts give both pointers the common base type, which the braced list needs to deduce a
    // single element type.
    for (qm::ui::InputBoxField *field : {static_cast<qm::ui::InputBoxField *>(plain), static_cast<qm::ui::InputBoxField *>(secure)}) {
        EXPECT_EQ(field->palette().color(QPalette::Base), qm::ui::rgb255(82, 82, 82));
        EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::white));
        EXPECT_EQ(field->font().pointSizeF(), 12.0);
    }
}

TEST_F(InputFieldsTest, DrawingRectanglesInsetAndCentreOnlyWhenTheFrameIsTaller)
{
    auto *plain = make<ZQCommonTextFieldCell>();
    auto *secure = make<ZQCommonSecureTextFieldCell>();
    auto *custom = make<ZQCustomTextFieldCell>();
    auto *centred = make<ZQVerticallyCenteredTextFieldCell>();
    // The same font as the plain field, so that its natural height n holds for these two as well.
    custom->setFont(plain->font());
    centred->setFont(plain->font());
    const qreal n = plain->naturalHeight();
    struct Case
    {
        qreal height;
        bool adjusted;
    };
    // The limit is strict: a frame exactly n high is left alone, while 0.25 more is already
    // adjusted, with no rounding to whole points.
    for (const Case c : {Case{n - 4, false}, Case{n, false}, Case{n + 10, true}, Case{n + 0.25, true}}) {
        SCOPED_TRACE(c.height);
        const QRectF bounds(3, 5, 200, c.height);
        const qreal d = c.height - n;
        const QRectF plainRect = plain->drawingRectForBounds(bounds);
        const QRectF secureRect = secure->drawingRectForBounds(bounds);
        // A frame too low to centre in is returned unchanged, without the side insets either.
        if (!c.adjusted) {
            EXPECT_EQ(plainRect, bounds);
            EXPECT_EQ(secureRect, bounds);
            EXPECT_EQ(custom->titleRectForBounds(bounds), bounds);
            EXPECT_EQ(centred->drawingRectForBounds(bounds), bounds);
            continue;
        }
        // 14 goes off each side: x is 3 + 14 = 17 and the width 200 - 28 = 172. With a frame 10
        // taller than n, y is 5 + 10 / 2 = 10. The plain field's height is n + 2, the secure one's
        // n.
        EXPECT_NEAR(plainRect.x(), 17, 1e-4);
        EXPECT_NEAR(plainRect.width(), 172, 1e-4);
        EXPECT_NEAR(plainRect.y(), 5 + d / 2, 1e-4);
        EXPECT_NEAR(plainRect.height(), n + 2, 1e-4);
        EXPECT_NEAR(secureRect.height(), n, 1e-4);
        const QRectF customRect = custom->titleRectForBounds(bounds);
        EXPECT_NEAR(customRect.y(), 5 + d / 2, 1e-4);
        EXPECT_NEAR(customRect.height(), n, 1e-4);
        // This field centres vertically but has no side insets, so the full width remains.
        EXPECT_EQ(customRect.width(), 200);
        const QRectF centredRect = centred->drawingRectForBounds(bounds);
        EXPECT_NEAR(centredRect.y(), 5 + d / 2, 1e-4);
        // Here the rectangle is moved down but not shortened: with 10 to spare it starts 5 lower
        // and ends 5 below the frame.
        EXPECT_EQ(centredRect.height(), c.height);
    }
    // The title rectangle always insets 14 on each side and centres the value.
    const QRectF title = plain->titleRectForBounds(QRectF(0, 0, 100, 40));
    EXPECT_EQ(title.x(), 14);
    EXPECT_EQ(title.width(), 72);
    // With a natural height of 16, for example, the text would start at (40 - 16) / 2 = 12.
    EXPECT_NEAR(title.y(), (40 - n) / 2, 1e-6);
    // The secure field's editor goes to its title rectangle, the plain one's to its drawing rectangle.
    EXPECT_EQ(secure->editorRectForBounds(QRectF(0, 0, 100, 40)), secure->titleRectForBounds(QRectF(0, 0, 100, 40)));
    EXPECT_EQ(plain->editorRectForBounds(QRectF(0, 0, 100, 40)), plain->drawingRectForBounds(QRectF(0, 0, 100, 40)));

    // Applied as the text margins of the field.
    plain->resize(200, int(n) + 20);
    // The resize above makes the field taller than its natural height, so the adjusted rectangle,
    // and with it the 14 on each side, applies.
    EXPECT_EQ(plain->textMargins().left(), 14);
    EXPECT_EQ(plain->textMargins().right(), 14);
}

TEST_F(InputFieldsTest, SearchFieldHandlesExactlyTheFourEditingShortcuts)
{
    auto *field = make<ZQSearchField>();
    field->resize(220, 26);
    // Focus needs a shown window, and both the cursor colour and the shortcuts below depend on
    // focus.
    ASSERT_TRUE(showAndWait(field));
    EXPECT_NE(make<ZQSearchField>()->insertionPointColor(), QColor(Qt::white)); // never focused
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->insertionPointColor(), QColor(Qt::white));
    field->setText(QStringLiteral("abc"));

    // Calls the handler directly, so the result tells whether the field took the key itself or
    // left it to the standard handling.
    auto key = [&](int k, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, k, modifiers);
        return field->performKeyEquivalent(&event);
    };
    // The four steps build on each other: select all gives copy and cut their selection, and paste
    // needs the clipboard they filled. Reordering them changes the expected texts.
    EXPECT_TRUE(key(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(field->selectedText(), QStringLiteral("abc"));
    EXPECT_TRUE(key(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(key(Qt::Key_X, Qt::ControlModifier));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    // Other combinations and keys go to the standard handling.
    EXPECT_FALSE(key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_FALSE(key(Qt::Key_A, Qt::NoModifier));
    field->clearFocus();
    EXPECT_FALSE(key(Qt::Key_A, Qt::ControlModifier)); // not editing
}

TEST_F(InputFieldsTest, SearchFieldLookAndPlaceholder)
{
    auto *field = make<ZQSearchField>();
    EXPECT_EQ(field->palette().color(QPalette::Base), qm::ui::rgb255(33, 34, 35));
    EXPECT_EQ(field->cell()->textColor(), qm::ui::colorWithRed(1, 1, 1, 0.6));
    EXPECT_EQ(field->cell()->placeholderColor(), qm::ui::rgb255(178, 178, 178));
    EXPECT_FALSE(field->searchButtonImage().isNull());
    EXPECT_FALSE(field->cancelButtonImage().isNull());
    EXPECT_FALSE(field->cancelAlternateButtonImage().isNull());
    EXPECT_FALSE(field->cancelCell()->isVisible()); // nothing to clear
    field->setText(QStringLiteral("x"));
    EXPECT_TRUE(field->cancelCell()->isVisible());
    // Triggering the cancel action empties the field, just as a click on its button would.
    field->cancelCell()->trigger();
    EXPECT_TRUE(field->text().isEmpty());

    field->setPlaceholder(QStringLiteral("Search"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(plainOf(field->cell()->placeholderAttributedString()), QStringLiteral("Search"));
    field->setPlaceholderText(QStringLiteral("other"));
    // The comparison is with the last value given to this setter, not with the text on display.
    // That is why "other", set by another route in between, stays.
    field->setPlaceholder(QStringLiteral("Search")); // the same again: nothing changes
    EXPECT_EQ(field->placeholderText(), QStringLiteral("other"));

    auto *fromForm = make<ZQSearchField>();
    fromForm->QLineEdit::setPlaceholderText(QStringLiteral("Find music")); // as a form sets it
    fromForm->ensurePolished();
    EXPECT_EQ(plainOf(fromForm->cell()->placeholderAttributedString()), QStringLiteral("Find music"));

    QImage own(8, 8, QImage::Format_ARGB32);
    own.fill(Qt::red);
    field->setSearchButtonImage(own);
    // QImage compares by content, so this holds for a copy of the picture too.
    EXPECT_EQ(field->searchButtonImage(), own);
    EXPECT_FALSE(field->searchButtonCell()->icon().isNull());

    // Both rectangles give up 30 of the width: 200 becomes 170. The button's keeps its origin and
    // height, while the text's starts at (1, 1) and is 2 lower, 26 - 2 = 24.
    EXPECT_EQ(ZQSearchFieldCell::searchButtonRectForBounds(QRectF(2, 3, 200, 26)), QRectF(2, 3, 170, 26));
    EXPECT_EQ(ZQSearchFieldCell::searchTextRectForBounds(QRectF(2, 3, 200, 26)), QRectF(1, 1, 170, 24));
}

// Keeps the senders in order, so a test sees both how many cancels came and from which field.
struct CancelRecorder : ZQCancellableTextFieldTarget
{
    std::vector<QObject *> senders;
    void cancelOperation(QObject *sender) override { senders.push_back(sender); }
};

TEST_F(InputFieldsTest, EscapeGoesToTheCancellableFieldsTarget)
{
    auto *field = make<ZQCancellableTextField>();
    CancelRecorder target;
    field->setTarget(&target);
    field->setText(QStringLiteral("rename"));
    QTest::keyClick(field, Qt::Key_Escape);
    // Has to stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(target.senders[0], field);
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(target.senders.size(), 1u);
    // Escape has left the text as it was. setText() puts the cursor at the end, so the typed
    // letter is appended, in lower case because no Shift is given.
    EXPECT_EQ(field->text(), QStringLiteral("renamea"));

    auto *fontField = make<ZQFontTextField>();
    EXPECT_EQ(fontField->font().pointSizeF(), 12.0);
}

TEST_F(InputFieldsTest, FieldsRenderToPng)
{
    auto *panel = make<QWidget>();
    panel->resize(260, 250);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, qm::ui::darkListColor());
    panel->setPalette(p);
    // A child-type widget does not paint its palette's window colour by itself; this makes the
    // dark background show wherever the panel is drawn.
    panel->setAutoFillBackground(true);
    auto *name = new ZQCommonTextFieldCell(panel);
    name->setGeometry(10, 10, 240, 30);
    name->setPlaceholderString(QStringLiteral("Speaker name"));
    auto *password = new ZQCommonSecureTextFieldCell(panel);
    password->setGeometry(10, 50, 240, 30);
    password->setText(QStringLiteral("secret"));
    auto *search = new ZQSearchField(panel);
    search->setGeometry(10, 90, 240, 26);
    search->setPlaceholder(QStringLiteral("Search"));
    auto *label = new ZQCustomTextFieldCell(panel);
    label->setGeometry(10, 126, 115, 30);
    label->setText(QStringLiteral("Centred"));
    auto *lowered = new ZQVerticallyCenteredTextFieldCell(panel);
    lowered->setGeometry(135, 126, 115, 30);
    lowered->setText(QStringLiteral("Lowered"));
    auto *font = new ZQFontTextField(panel);
    font->setGeometry(10, 166, 115, 26);
    font->setText(QStringLiteral("GUI font"));
    auto *rename = new ZQCancellableTextField(panel);
    rename->setGeometry(135, 166, 115, 26);
    rename->setText(QStringLiteral("Living room"));
    auto *minutes = new ZQTextFieldForwardEvent(panel);
    minutes->setGeometry(10, 202, 40, 26);
    minutes->setText(OnlyIntegerValueFormatter::format(5));
    auto *limited = new ZQCommonTextFieldCell(panel);
    // setValidator() does not take ownership, so the field is also given as the parent and deletes
    // the validator with itself.
    limited->setValidator(new ZQLengthRestrictedTextFieldCell(limited));
    limited->setGeometry(60, 202, 190, 30);
    limited->setText(QStringLiteral("Kitchen"));
    ASSERT_TRUE(showAndWait(panel));
    const QImage image = qm::test::renderImage(panel);
    EXPECT_FALSE(qm::test::renderToPng(panel, QStringLiteral("text_fields")).isEmpty());
    // Widget positions are logical and the rendered image is in device pixels, so the points are
    // scaled: at ratio 2, (12, 12) is read at (24, 24).
    const qreal ratio = panel->devicePixelRatio();
    // Two points in from the field's corner, left of the 14 inset where the text begins, so the
    // plain background is read there.
    EXPECT_EQ(image.pixelColor(QPoint(12, 12) * ratio), qm::ui::rgb255(82, 82, 82));
    // Near the right end of the search field, which spans x 10 to 250 and y 90 to 116, and well
    // away from the placeholder.
    EXPECT_EQ(image.pixelColor(QPoint(248, 112) * ratio), qm::ui::rgb255(33, 34, 35));
}

} // namespace
