/*
 * Shows one speaker's update state in the labels and the bar that the .ui form lays out. The
 * constructor sets the fixed look once; fill() then rewrites the row for a state, first settling
 * which parts are visible and where the state text sits, then their contents. A row can go from
 * one state to another, because visibility and text position are set afresh on each call.
 */
#include "ui/speakers/ZQSpeakerUpdateListCellView.h"

#include "ui_ZQSpeakerUpdateListCellView.h"

#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/QWTCustomProgressIndicator.h"

#include <QLabel>

#include <algorithm>

ZQSpeakerUpdateListCellView::ZQSpeakerUpdateListCellView(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ZQSpeakerUpdateListCellView>())
{
    m_ui->setupUi(this);
    setObjectName(kIdentifier);
    m_ui->speakerName->setFont(qm::ui::boldGuiFont(13));
    m_ui->speakerVersion->setFont(qm::ui::regularGuiFont(11));
    m_ui->upgradeStatusText->setFont(qm::ui::regularGuiFont(11));
    m_ui->downloadedOrNotText->setFont(qm::ui::regularGuiFont(11));
    // Dark texts and a blue bar on the update window's light page.
    for (QLabel *label : {m_ui->speakerName, m_ui->speakerVersion, m_ui->upgradeStatusText, m_ui->downloadedOrNotText})
        qm::ui::setTextColor(label, QColor(41, 41, 41));
    m_ui->progressbar->setIndicatorBackgroundColor(QColor(210, 212, 215));
    m_ui->progressbar->setIndicatorForegoundColor(QColor(40, 157, 253));
    // Comes after setupUi(), as it reads the version label's geometry.
    setDownloadedOrNotConstraint(kStateTextConstraint);
}

// Defined here because the unique_ptr needs the complete Ui class, which the header only declares.
ZQSpeakerUpdateListCellView::~ZQSpeakerUpdateListCellView() = default;

// QRect::bottom() is the last row inside the label, so + 1 gives the first row below it: a version
// label at y 30 and 16 high ends at 45, and 34 points put the state text at 80. The x position
// stays.
void ZQSpeakerUpdateListCellView::setDownloadedOrNotConstraint(int points)
{
    m_constraint = points;
    QLabel *state = m_ui->downloadedOrNotText;
    state->move(state->x(), m_ui->speakerVersion->geometry().bottom() + 1 + points);
}

void ZQSpeakerUpdateListCellView::fill(const QString &name, const QString &version, State state, int progress)
{
    m_ui->speakerName->setText(name);
    m_ui->speakerVersion->setText(version);
    QWTCustomProgressIndicator *bar = m_ui->progressbar;
    const bool showsBar = state == State::Updating || state == State::Complete;
    bar->setVisible(showsBar);
    m_ui->upgradeStatusText->setVisible(showsBar);
    setDownloadedOrNotConstraint(showsBar ? kStateTextConstraint : kStateTextConstraintWithoutBar);
    if (showsBar) {
        bar->setCustomProgressIndicatorHeight(kBarHeight);
        bar->setCustomProgressIndicatorTickHeight(kTickHeight);
        bar->setShowsTickMark(true);
    }
    switch (state) {
    case State::NoUpdate:
        m_ui->downloadedOrNotText->setText(qm::localized("COM_SID_CURRENT_LASTEST_VERSION"));
        break;
    case State::Updating: {
        // The label and the bar use the same clamped value: 130 shows as "100%" with the bar at
        // 1.0, -5 as "0%" with the bar at 0.
        const int shown = std::clamp(progress, 0, 100);
        bar->setProgress(shown * 0.01);
        m_ui->upgradeStatusText->setText(QString::number(shown) + QStringLiteral("%"));
        m_ui->downloadedOrNotText->setText(qm::localized("HTS_SID_INITIALIZING_DOT"));
        break;
    }
    case State::Complete:
        bar->setProgress(1);
        m_ui->upgradeStatusText->setText(QStringLiteral("100%"));
        m_ui->downloadedOrNotText->setText(qm::localized("COM_SID_UPDATE_COMPLETE"));
        break;
    // The hidden bar keeps its last progress; Updating and Complete both set it anew when they
    // show it again.
    case State::Failed:
        m_ui->downloadedOrNotText->setText(qm::localized("COM_UPDATE_FAILED"));
        break;
    }
    bar->update();
}

QLabel *ZQSpeakerUpdateListCellView::speakerName() const { return m_ui->speakerName; }
QLabel *ZQSpeakerUpdateListCellView::speakerVersion() const { return m_ui->speakerVersion; }
QWTCustomProgressIndicator *ZQSpeakerUpdateListCellView::progressbar() const { return m_ui->progressbar; }
QLabel *ZQSpeakerUpdateListCellView::upgradeStatusText() const { return m_ui->upgradeStatusText; }
QLabel *ZQSpeakerUpdateListCellView::downloadedOrNotText() const { return m_ui->downloadedOrNotText; }
