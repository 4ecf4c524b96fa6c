#pragma once
// What every prompt for a new playlist's name looks like, wherever it is raised: one white plate
// with a close cross at its top right and no title bar, the heading bold at 16 points, the prompt
// flush left above a field at least 240 wide, and Cancel then the going-on button, of one width,
// centred below. A window that drifts from it shows the user another design of the same question.

#include "platform/Resources.h"
#include "ui/widgets/ZQWindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace qm::test {

inline void expectPlaylistNamePromptLook(QWidget *window, const QString &heading, const QString &goOn)
{
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    const auto at = [window](const QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    const auto shown = [window](const QWidget *w) { return w->isVisibleTo(window); };

    for (const ZQTitleBar *bar : window->findChildren<ZQTitleBar *>())
        EXPECT_FALSE(shown(bar) && bar->height() > 0) << "a title bar the pop-ups do not have";

    const QLabel *title = nullptr;
    const QLabel *prompt = nullptr;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!shown(label))
            continue;
        if (label->text() == heading)
            title = label;
        else if (label->text() == qm::localized("HTS_ENTER_TITLE"))
            prompt = label;
    }
    ASSERT_NE(title, nullptr) << heading.toStdString();
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pointSize(), 16);
    ASSERT_NE(prompt, nullptr);

    const QLineEdit *field = nullptr;
    for (const QLineEdit *each : window->findChildren<QLineEdit *>())
        if (shown(each))
            field = each;
    ASSERT_NE(field, nullptr);
    EXPECT_GE(field->width(), 240);
    EXPECT_EQ(at(prompt).left(), at(field).left()) << "the prompt stands flush over the field";
    EXPECT_TRUE(prompt->alignment() & Qt::AlignLeft);
    EXPECT_LE(at(prompt).bottom(), at(field).top());
    EXPECT_LE(at(field).top() - at(prompt).bottom(), 16) << "the prompt stands right over its field";
    EXPECT_LT(at(title).bottom(), at(prompt).top());

    const QPushButton *close = nullptr;
    QList<const QPushButton *> answers;
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (!shown(button))
            continue;
        if (button->text() == QStringLiteral("\u00d7"))
            close = button;
        else
            answers << button;
    }
    ASSERT_NE(close, nullptr) << "the close cross";
    EXPECT_LE(window->width() - at(close).right(), 24);
    EXPECT_LE(at(close).top(), 12);
    ASSERT_EQ(answers.size(), 2);
    std::sort(answers.begin(), answers.end(), [&](auto *a, auto *b) { return at(a).left() < at(b).left(); });
    EXPECT_EQ(answers[0]->text(), qm::localized("COM_SID_CANCEL"));
    EXPECT_EQ(answers[1]->text(), goOn);
    EXPECT_EQ(answers[0]->width(), answers[1]->width());
    EXPECT_EQ(at(answers[0]).top(), at(answers[1]).top());
    EXPECT_GT(at(answers[0]).top(), at(field).bottom());
    const int middle = (at(answers[0]).left() + at(answers[1]).right()) / 2;
    EXPECT_NEAR(middle, window->width() / 2, 3) << "the buttons stand in the middle";
}

} // namespace qm::test
