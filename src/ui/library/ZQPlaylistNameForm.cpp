/*
 * Builds the name prompt as two separate halves: an upper column with the label over the field,
 * and a lower row with the two buttons. make() creates the upper half and leaves the lower one to
 * makeButtonRow(), which also works alone. Children belong to their half, so deleting the two
 * halves frees the whole form.
 */
#include "ui/library/ZQPlaylistNameForm.h"

#include "ui/widgets/ViewCategories.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ZQPlaylistNameForm ZQPlaylistNameForm::make(const QString &promptName, const QString &cancelName,
                                            const QString &confirmName)
{
    ZQPlaylistNameForm form;
    form.upper = new QWidget;
    auto *column = new QVBoxLayout(form.upper);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    form.prompt = new QLabel;
    form.prompt->setObjectName(promptName);
    form.prompt->setTextFormat(Qt::PlainText);
    form.prompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form.prompt->setWordWrap(true);
    // Dark on the white plate of every such prompt.
    qm::ui::setTextColor(form.prompt, Qt::black);
    form.field = new QLineEdit;
    form.field->setObjectName(QStringLiteral("playlistNameTextField"));
    form.field->setMinimumWidth(kFieldWidth);
    column->addWidget(form.prompt);
    column->addWidget(form.field);
    // The stretch takes any surplus height, so the label and the field stay together at the top.
    column->addStretch(1);
    form.lower = makeButtonRow(cancelName, confirmName, &form.cancel, &form.confirm);
    return form;
}

QWidget *ZQPlaylistNameForm::makeButtonRow(const QString &cancelName, const QString &confirmName, QPushButton **cancel,
                                           QPushButton **confirm)
{
    auto *lower = new QWidget;
    auto *row = new QHBoxLayout(lower);
    row->setContentsMargins(0, 4, 0, 0);
    row->addStretch(1);
    // The pairs copy the out-pointers, so writing through button fills the caller's cancel and
    // confirm; both must be non-null.
    for (auto [button, name] : {std::pair{cancel, cancelName}, std::pair{confirm, confirmName}}) {
        *button = new QPushButton;
        (*button)->setObjectName(name);
        (*button)->setMinimumWidth(kButtonWidth);
        row->addWidget(*button);
    }
    row->addStretch(1);
    // Return takes the going-on button, as in any dialog.
    (*confirm)->setDefault(true);
    return lower;
}
