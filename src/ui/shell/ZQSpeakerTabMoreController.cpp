/*
 * Builds a pop-up list of speakers and turns a click into a row index for the delegate. The
 * constructor assembles the window and table, then fills it through update(), which makes one row
 * per entry of m_speakers in the same order. That shared order lets chooseRow() pass on a table
 * row as a speaker index.
 */
#include "ui/shell/ZQSpeakerTabMoreController.h"

#include "model/speaker/ZQSpeaker.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQSpeakerTabMoreCell.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/ViewCategories.h"

#include <QLabel>
#include <QListWidget>

ZQSpeakerTabMoreController::ZQSpeakerTabMoreController(QList<std::shared_ptr<ZQSpeaker>> speakers, QObject *parent)
    : ZQSpeakerListDialogController(parent), m_speakers(std::move(speakers))
{
    auto *window = new ZQWindow;
    window->setObjectName(QStringLiteral("ZQSpeakerTabMoreController"));
    // Room for at least one row is kept: no speakers gives 40 + 40 = 80 high, three give 40 + 120
    // = 160.
    window->resize(220, 40 + kRowHeight * int(qMax<qsizetype>(1, m_speakers.size())));
    m_table = new QListWidget;
    m_table->setObjectName(QStringLiteral("speakersTableView"));
    m_table->setFrameShape(QFrame::NoFrame);
    QPalette palette = m_table->palette();
    const QImage background = qm::ui::imageNamed(QStringLiteral("speaker_popup_bg_d"));
    palette.setBrush(QPalette::Base, background.isNull() ? QBrush(QColor(33, 34, 35)) : QBrush(background));
    m_table->setPalette(palette);
    window->setContentView(m_table);
    window->customizePopUp();
    setWindow(window);
    connect(m_table, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { chooseRow(m_table->row(item)); });
    update();
}

void ZQSpeakerTabMoreController::update()
{
    m_table->clear();
    for (const auto &speaker : m_speakers) {
        auto *item = new QListWidgetItem(m_table);
        item->setSizeHint(QSize(0, kRowHeight));
        auto *cell = new ZQSpeakerTabMoreCell;
        // A null speaker still gets a row, with an empty name, so later rows keep matching their
        // indexes in m_speakers.
        cell->speakerName()->setText(speaker ? speaker->name() : QString());
        m_table->setItemWidget(item, cell);
    }
}

void ZQSpeakerTabMoreController::chooseRow(int row)
{
    if (row < 0 || row >= m_speakers.size())
        return;
    // Stored before the delegate is told, so selectedRow() is already current during the callback.
    m_selectedRow = row;
    if (m_delegate)
        m_delegate->selectedSpeakerWithIndex(row);
    closeListDialog();
}
