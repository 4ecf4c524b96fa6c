/*
 * Checks controls that look up their text by identifier, a validator that limits text length,
 * helpers that build rich text, and fields that open links. Link tests never start a browser: the
 * fixture replaces the URL opener with one that records each address, and the tests compare that
 * record after simulated clicks. The rich text helpers are checked by loading their HTML into a
 * QTextDocument and reading back the text and formats.
 */
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Tag.h"
#include "ui/platform/UrlOpener.h"
#include "ui/widgets/AttributedText.h"
#include "ui/widgets/ZQHyperlinkTextField.h"
#include "ui/widgets/ZQLocalizibleButton.h"
#include "ui/widgets/ZQTextLimitFormatter.h"

#include "ui_LocalizableForm.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

class TextFieldsTest : public qm::test::WidgetTest
{
protected:
    void SetUp() override
    {
        qm::ui::setUrlOpenerForTesting([this](const QUrl &u) { opened.push_back(u.toString()); });
    }
    // The recorder captures this, so it is taken out before the fixture is destroyed.
    void TearDown() override
    {
        qm::ui::setUrlOpenerForTesting({});
        WidgetTest::TearDown();
    }
    std::vector<QString> opened;
};

TEST_F(TextFieldsTest, ControlsFromAFormTakeTheirTextByIdentifier)
{
    auto *form = make<QWidget>();
    Ui::LocalizableForm ui;
    ui.setupUi(form);
    // Polishes the form and its children without showing them, so the checks below need no window.
    form->ensurePolished();
    EXPECT_EQ(ui.exitButton->text(), QStringLiteral("Do you want to exit?"));
    EXPECT_EQ(ui.plainButton->text(), QStringLiteral("Form text"));     // empty identifier
    EXPECT_EQ(ui.unknownLabel->text(), QStringLiteral("QM_NO_SUCH_KEY")); // unknown key shows the key
    EXPECT_EQ(ui.editableField->placeholderText(), QStringLiteral("Show password"));
    // An editable field gets its looked-up text as a placeholder, so the text a user would submit
    // stays empty.
    EXPECT_TRUE(ui.editableField->text().isEmpty());
    EXPECT_EQ(ui.passwordField->placeholderText(), QStringLiteral("Show password"));
    EXPECT_EQ(ui.passwordField->echoMode(), QLineEdit::Password); // always masks
    EXPECT_EQ(qm::ui::viewWithTag(form, 100500), ui.exitButton);

    // Placed in a parent again: the table's text again.
    ui.exitButton->setText(QStringLiteral("changed"));
    auto *other = make<QWidget>();
    // Changing the parent makes the button look its text up again, which overwrites "changed".
    ui.exitButton->setParent(other);
    EXPECT_EQ(ui.exitButton->text(), QStringLiteral("Do you want to exit?"));
}

TEST_F(TextFieldsTest, LimitFormatterTakesTwentyTwoCodeUnits)
{
    ZQTextLimitFormatter formatter;
    QString text(22, QLatin1Char('x'));
    int pos = 0;
    EXPECT_EQ(formatter.validate(text, pos), QValidator::Acceptable);
    text += QLatin1Char('y');
    // The limit is inclusive: 22 units pass and 23 fail. Invalid, unlike Intermediate, makes a
    // line edit refuse the keystroke outright.
    EXPECT_EQ(formatter.validate(text, pos), QValidator::Invalid);
    // Counted in UTF-16 code units: 11 characters outside the basic plane are 22 units.
    QString wide;
    for (int i = 0; i < 11; ++i)
        wide += QString::fromUcs4(U"\U0001F600", 1);
    EXPECT_TRUE(ZQTextLimitFormatter::isPartialStringValid(wide));
    // This is 12 characters but 23 units, so a limit that counted characters would wrongly let it
    // through.
    EXPECT_FALSE(ZQTextLimitFormatter::isPartialStringValid(wide + QLatin1Char('a')));
    QString value;
    EXPECT_TRUE(ZQTextLimitFormatter::getObjectValue(&value, QStringLiteral("abc")));
    EXPECT_EQ(ZQTextLimitFormatter::stringForObjectValue(value), QStringLiteral("abc"));
}

TEST_F(TextFieldsTest, AttributedTextsEscapeTheirText)
{
    // Both arguments hold characters that mean something in HTML. Unescaped, the tags would vanish
    // from the plain text and the quote would end the href early.
    const QString link = qm::ui::hyperlinkFromString(QStringLiteral("<b>A & B</b>"), QStringLiteral("https://e.example/?a=1&b=\"2\""));
    QTextDocument doc;
    doc.setHtml(link);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("<b>A & B</b>"));
    const QTextCharFormat format = doc.begin().begin().fragment().charFormat();
    EXPECT_TRUE(format.isAnchor());
    EXPECT_EQ(format.anchorHref(), QStringLiteral("https://e.example/?a=1&b=\"2\""));
    EXPECT_EQ(format.foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(format.fontUnderline());

    // An invalid colour and a null font select the defaults, black and 18 pixels.
    const qm::ui::TextAttributes defaults = qm::ui::attributesForColor(QColor(), nullptr);
    EXPECT_EQ(defaults.color, QColor(Qt::black));
    EXPECT_EQ(defaults.font.pixelSize(), 18);
    // Start 4 and length 3 cover exactly "two" in "one two".
    doc.setHtml(qm::ui::attributedStringWithUpdatedAttributes(QStringLiteral("one two"),
                                                              qm::ui::attributesForColor(Qt::red, nullptr), 4, 3));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("one two"));
    QTextCursor cursor(&doc);
    // A cursor reports the format of the character before it, so position 5 reads the "t" of "two"
    // and position 2 the "n" of "one".
    cursor.setPosition(5);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::red));
    cursor.setPosition(2);
    EXPECT_NE(cursor.charFormat().foreground().color(), QColor(Qt::red));
}

TEST_F(TextFieldsTest, HyperlinkFieldOpensTheLinkUnderTheClickOnce)
{
    auto *field = make<ZQHyperlinkTextField>();
    field->setWordWrap(true);
    // Narrow enough to force the first link onto a second line, which gives it one rectangle per
    // line.
    field->setFixedWidth(120);
    field->setText(QStringLiteral("See ") + qm::ui::hyperlinkFromString(QStringLiteral("our long support page here"),
                                                                         QStringLiteral("https://support.example/")) +
                   QStringLiteral(" or ") + qm::ui::hyperlinkFromString(QStringLiteral("this"), QStringLiteral("file:///etc/passwd")));
    field->resize(120, field->sizeHint().height());
    ASSERT_TRUE(showAndWait(field));
    const auto infos = field->hyperlinkInfos();
    ASSERT_GE(infos.size(), 3u); // the first link wraps over two rectangles
    EXPECT_EQ(infos[0].url, QStringLiteral("https://support.example/"));
    EXPECT_EQ(infos[1].url, QStringLiteral("https://support.example/"));
    EXPECT_GT(infos[1].rect.top(), infos[0].rect.top());
    // "See " takes up indexes 0 to 3, so the link begins at 4.
    EXPECT_EQ(infos[0].start, 4);

    QTest::mouseClick(field, Qt::LeftButton, {}, infos[1].rect.center().toPoint());
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("https://support.example/")});
    // Lands 19 points left of the link and 1 below its top, which is inside the word before it.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(1, 1) + infos[0].rect.topLeft().toPoint() - QPoint(20, 0));
    EXPECT_EQ(opened.size(), 1u); // "See ": no link
    QTest::mouseClick(field, Qt::LeftButton, {}, infos.back().rect.center().toPoint());
    EXPECT_EQ(opened.size(), 1u); // not http or https: refused

    EXPECT_EQ(field->cursorShapeAt(infos[0].rect.center()), Qt::PointingHandCursor);
    // Affects the cursor shape only; the click below still opens the link.
    field->setLeaveStandardPointer(true);
    EXPECT_EQ(field->cursorShapeAt(infos[0].rect.center()), Qt::ArrowCursor);
    QTest::mouseClick(field, Qt::LeftButton, {}, infos[0].rect.center().toPoint());
    EXPECT_EQ(opened.size(), 2u); // still opens

    auto *plain = make<ZQHyperlinkTextField>();
    plain->setText(QStringLiteral("no links"));
    EXPECT_TRUE(plain->hyperlinkInfos().empty());
}

TEST_F(TextFieldsTest, AddressOnlyFieldOpensItsTextWhenHttp)
{
    auto *field = make<ZQHyperlinkOnlyTextField>();
    field->resize(200, 20);
    // The text has no anchor: the whole field acts as the link, so a click at (5, 5) is enough.
    field->setText(QStringLiteral("http://www.example.com/help"));
    EXPECT_EQ(field->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    // The record must still hold just the first address, since text that isn't an http address is
    // not opened.
    field->setText(QStringLiteral("javascript:alert(1)"));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("http://www.example.com/help")});
}

} // namespace
