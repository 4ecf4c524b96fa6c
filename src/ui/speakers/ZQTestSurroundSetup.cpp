/*
 * Drives a test page over five slots: a channel volume row for each placed speaker, and a timed
 * run that lights one slot after another and sends its speaker the position command. update()
 * rebuilds the speaker list and the table from the slots, so it has to follow setNests() and
 * setLabels() and be called again when a slot changes. Rows and list share one order, which ties a
 * slider back to its speaker. A run queues its steps at once on the main queue, and they share a
 * cancel flag that stopTest() and the destructor set.
 */
#include "ui/speakers/ZQTestSurroundSetup.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSurroundSpeakerNest.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomSlider.h"

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPixmap>
#include <QPushButton>

#include <chrono>
#include <cmath>

namespace {

struct TestSurroundNames
{
    const char *position;
    const char *image;
    const char *title;
};

// In the order of ZQTestSurroundSetup::Position.
constexpr TestSurroundNames kTestSurroundNames[] = {
    {"fl", "multi_master_speaker_fl_", "COM_BDP_SID_POPUP_FRONT_LEFT_SPEAKER_SETTING_TEXT"},
    {"c", "multi_master_speaker_center_", "COM_SID_CENTER"},
    {"fr", "multi_master_speaker_fr_", "COM_BDP_SID_POPUP_FRONT_RIGHT_SPEAKER_SETTING_TEXT"},
    {"rr", "multi_master_speaker_rr_", "COM_STR_SPEAKER_SURROUND_R"},
    {"rl", "multi_master_speaker_rl_", "COM_STR_SPEAKER_SURROUND_L"},
};

void testSurroundSetButton(QPushButton *button, const char *titleKey, const char *image)
{
    if (!button)
        return;
    button->setText(qm::localized(titleKey));
    qm::ui::setTextColor(button, Qt::white);
    button->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(QString::fromLatin1(image)))));
}

} // namespace

// ---- row

ZQChannelVolumeCell::ZQChannelVolumeCell(QWidget *parent)
    : QWidget(parent), m_channelVolume(new ZQCustomSlider(this)), m_textField(new QLabel(this))
{
    setObjectName(ZQTestSurroundSetup::kCellIdentifier);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(ZQTestSurroundSetup::kRowHeight);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_textField->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(m_textField, Qt::white);
    // Positions are fixed, without a layout: the label spans x 10 to 160 and the slider 170 to
    // 370, both centred on y 23.
    m_textField->setGeometry(10, 13, 150, 20);
    m_channelVolume->setObjectName(QStringLiteral("channelVolume"));
    m_channelVolume->setRange(kMinimumVolume, kMaximumVolume);
    m_channelVolume->setGeometry(170, 8, 200, 30);
}

// ---- page

ZQTestSurroundSetup::ZQTestSurroundSetup(QObject *parent) : QObject(parent) {}

ZQTestSurroundSetup::~ZQTestSurroundSetup()
{
    // Queued steps can outlive the page. They hold the flag through their own shared pointer and
    // test it before touching anything else.
    if (m_runCancelled)
        *m_runCancelled = true;
}

void ZQTestSurroundSetup::setNests(ZQSurroundSpeakerNest *fl, ZQSurroundSpeakerNest *center, ZQSurroundSpeakerNest *fr,
                                   ZQSurroundSpeakerNest *rr, ZQSurroundSpeakerNest *rl)
{
    m_nests = {fl, center, fr, rr, rl};
}

void ZQTestSurroundSetup::setLabels(QLabel *testTitle, QLabel *speakerLabel,
                                    const std::array<QLabel *, PositionCount> &positionLabels)
{
    m_testTitleLabel = testTitle;
    m_speakerLabel = speakerLabel;
    for (int p = 0; p < PositionCount; ++p)
        m_positionLabels[p] = positionLabels[p];
}

void ZQTestSurroundSetup::update()
{
    initSurroundSpeakerNests();
    updateNestsVisibility();
    // Rebuilt from the slots as they stand now.
    m_speakersList.clear();
    // The list follows the slot order and reloadTable() adds rows in the same order, so row n
    // belongs to entry n.
    for (ZQSurroundSpeakerNest *nest : m_nests)
        if (nest && nest->speaker())
            m_speakersList.append(nest->speaker());
    reloadTable();
}

void ZQTestSurroundSetup::initSurroundSpeakerNests()
{
    for (int p = 0; p < PositionCount; ++p) {
        if (ZQSurroundSpeakerNest *nest = m_nests[p]) {
            if (auto *view = nest->nestView())
                view->setPositionName(QString::fromLatin1(kTestSurroundNames[p].position));
            nest->setImageName(QString::fromLatin1(kTestSurroundNames[p].image));
        }
        if (QLabel *label = m_positionLabels[p]) {
            label->setTextFormat(Qt::PlainText);
            label->setText(qm::localized(kTestSurroundNames[p].title));
            qm::ui::setTextColor(label, Qt::white);
        }
    }
    if (m_testTitleLabel)
        m_testTitleLabel->setText(qm::localized("HTS_SID_TEST_YOUR_SPEAKER"));
    if (m_speakerLabel)
        m_speakerLabel->setText(qm::localized("COM_STR_HTS_SPK_LEVEL_SETUP_KR_SPK"));
    // An update during a run must leave the pause look in place, because startTest() still acts as
    // a stop then.
    if (!m_testingStarted)
        setIdleLook();
}

void ZQTestSurroundSetup::updateNestsVisibility()
{
    for (Position p : {FrontLeft, FrontRight, Center, RearRight, RearLeft})
        updateVisibilityOfNest(m_nests[p]);
}

void ZQTestSurroundSetup::updateVisibilityOfNest(ZQSurroundSpeakerNest *nest)
{
    if (!nest)
        return;
    if (QWidget *container = nest->container())
        container->setHidden(!nest->speaker());
    if (nest->speaker())
        nest->update();
}

void ZQTestSurroundSetup::resetWaves()
{
    for (ZQSurroundSpeakerNest *nest : m_nests)
        if (nest)
            nest->showWave(false);
}

ZQSurroundSpeakerNest *ZQTestSurroundSetup::nestAtSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) const
{
    if (!speaker)
        return nullptr;
    for (Position p : {FrontLeft, FrontRight, Center, RearLeft, RearRight}) {
        ZQSurroundSpeakerNest *nest = m_nests[p];
        if (nest && nest->speaker() && nest->speaker()->isEqualToSpeaker(*speaker))
            return nest;
    }
    return nullptr;
}

void ZQTestSurroundSetup::reloadTable()
{
    if (!m_tableView)
        return;
    m_tableView->clear();
    for (const auto &speaker : m_speakersList) {
        auto *item = new QListWidgetItem(m_tableView);
        item->setSizeHint(QSize(0, kRowHeight));
        auto *cell = new ZQChannelVolumeCell;
        const ZQSurroundSpeakerNest *nest = nestAtSpeaker(speaker);
        cell->textField()->setText(nest ? nest->positionTitleName() : QString());
        const qint64 volume = speaker->channelVolume();
        cell->channelVolume()->setFloatValue(float(volume));
        // The value shown counts as sent, so a move away from it and back sends nothing twice.
        cell->setOldValue(volume);
        ZQCustomSlider *slider = cell->channelVolume();
        // Connected after the initial value is set, so filling a row cannot reach
        // channelVolumeDidChange() and send a command. The page is the context object, so the
        // connection ends with it.
        connect(slider, &ZQCustomSlider::action, this, [this, slider] { channelVolumeDidChange(slider); });
        m_tableView->setItemWidget(item, cell);
    }
}

ZQChannelVolumeCell *ZQTestSurroundSetup::cellAtRow(int row) const
{
    if (!m_tableView || row < 0 || row >= m_tableView->count())
        return nullptr;
    return qobject_cast<ZQChannelVolumeCell *>(m_tableView->itemWidget(m_tableView->item(row)));
}

void ZQTestSurroundSetup::channelVolumeDidChange(ZQCustomSlider *slider)
{
    if (!slider)
        return;
    // Cuts towards zero, so 2.9 becomes 2 and -2.9 becomes -2, and the slider is set back to that
    // whole value.
    const qint64 value = qint64(std::trunc(slider->doubleValue()));
    slider->setFloatValue(float(value));
    for (int row = 0; row < m_speakersList.size(); ++row) {
        ZQChannelVolumeCell *cell = cellAtRow(row);
        if (!cell || cell->channelVolume() != slider)
            continue;
        // A drag from 2.1 to 2.8 stays at 2 and sends nothing; reaching 3 sends once.
        if (value != cell->oldValue()) {
            cell->setOldValue(value);
            m_speakersList.at(row)->performActionWithTemplateAndParams(QString(kUICSetChVolMultich), {QString::number(value)});
        }
        return;
    }
}

void ZQTestSurroundSetup::resetChannelVolume()
{
    for (const auto &speaker : m_speakersList) {
        speaker->performActionWithTemplateAndParams(QString(kUICSetChVolMultich), {QStringLiteral("0")});
        // reloadTable() reads the volume from the speaker, so it has to be zeroed here as well for
        // the sliders to show 0.
        speaker->setChannelVolume(0);
    }
    reloadTable();
}

void ZQTestSurroundSetup::setIdleLook()
{
    testSurroundSetButton(m_startTestButton, "COM_SID_START_TEST", "surround_popup_ic_play");
}

// Shared ending of a stopped and a completed run; the cancel flag is left to the callers.
void ZQTestSurroundSetup::finishRun()
{
    resetWaves();
    setIdleLook();
    m_testingStarted = false;
}

void ZQTestSurroundSetup::stopTest()
{
    if (!m_testingStarted)
        return;
    // The steps stay queued and return at once when they find the flag set. They keep it alive
    // after the pointer here is dropped.
    if (m_runCancelled)
        *m_runCancelled = true;
    m_runCancelled.reset();
    finishRun();
}

// Works as a toggle: called during a run, it stops it. Empty slots are passed over and take no
// time. With three filled slots the steps fall at one, two and three times kTestStepSeconds, and
// the run ends at four times.
void ZQTestSurroundSetup::startTest()
{
    if (m_testingStarted) {
        stopTest();
        return;
    }
    testSurroundSetButton(m_startTestButton, "COM_SID_NOT_TESTING", "surround_popup_ic_pause");
    m_testingStarted = true;
    // Each run has its own flag. After a stop and a quick restart m_testingStarted is true again,
    // so steps left from the first run would light slots in the second if they did not find their
    // own flag set.
    auto cancelled = std::make_shared<bool>(false);
    m_runCancelled = cancelled;
    const QPointer<ZQTestSurroundSetup> self(this);
    int seconds = 0;
    for (Position p : {Center, FrontLeft, RearLeft, RearRight, FrontRight}) {
        ZQSurroundSpeakerNest *nest = m_nests[p];
        if (!nest || !nest->speaker())
            continue;
        seconds += kTestStepSeconds;
        const QPointer<ZQSurroundSpeakerNest> guarded(nest);
        // The slot and the page are held through guarded pointers, since either may be destroyed
        // before the step is due.
        qm::mainQueue().after(std::chrono::seconds(seconds), [self, guarded, cancelled] {
            if (*cancelled || !self || !self->m_testingStarted || !guarded)
                return;
            self->performStartTestForNest(guarded);
        });
    }
    // Gives the last slot a full step before the waves go out. With no filled slot the run still
    // starts and ends after one step.
    qm::mainQueue().after(std::chrono::seconds(seconds + kTestStepSeconds), [self, cancelled] {
        if (*cancelled || !self)
            return;
        self->m_runCancelled.reset();
        self->finishRun();
    });
}

void ZQTestSurroundSetup::performStartTestForNest(ZQSurroundSpeakerNest *nest)
{
    if (!nest)
        return;
    // Clearing first keeps a single wave on at a time.
    resetWaves();
    nest->showWave(true);
    // The speaker is read when the step fires, so a slot emptied since the start sends nothing.
    if (const auto speaker = nest->speaker())
        speaker->performActionWithTemplateAndParams(QString(kUICPositionedSpkInGroupMultiCh), {nest->positionName()});
}
