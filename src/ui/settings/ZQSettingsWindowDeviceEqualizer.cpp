// The equaliser page of the per-speaker settings window: seven band sliders sent as they move, a
// drop-down of the speaker's presets, Reset, and custom presets saved under a proposed or edited
// name (at most ten) and deleted again. The page draws the selected speaker's equaliser as its
// answers leave it, and hears only that speaker's equaliser notifications.
//
// Also the window's mini pop-ups: the add, delete and notice pop-ups run as the application's
// modal window until one of their buttons ends them.

#include "ui/settings/ZQSettingsWindowDevice.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQEqualizer.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/platform/ModalRunner.h"
#include "ui/settings/ZQSettingsEqListCell.h"
#include "ui/speakers/ZQEqualizerView.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomButton.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The preset field and its arrow button add up to this width (212 + 28), and the drop-down takes
// it whole, so the list's edges line up with the pair above it.
constexpr int kEqualizerDropDownWidth = 240;
constexpr int kEqualizerDropDownRows = 6;
// Shared by the sliders and the scale beside them, so the top and bottom marks stand level with
// the ends of the sliders' tracks. Change it here, not at one of the two.
constexpr int kEqualizerSliderHeight = 180;

// Plain text format matters here: the pop-ups show preset names, and a name holding markup
// characters must appear as it was typed. The black text is for the pop-up's white ground.
QLabel *equalizerPopupLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(300);
    qm::ui::setTextColor(label, Qt::black);
    return label;
}

QPushButton *equalizerPopupButton(QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMinimumWidth(90);
    return button;
}

// A lower view: the buttons centred side by side.
QWidget *equalizerPopupButtons(const QString &name, std::initializer_list<QPushButton **> buttons,
                               std::initializer_list<const char *> names)
{
    // Made without a parent, because the view is moved into a pop-up only when that pop-up is
    // opened.
    auto *view = new QWidget;
    view->setObjectName(name);
    auto *row = new QHBoxLayout(view);
    row->addStretch(1);
    auto nameAt = names.begin();
    // Buttons and names are walked in step and only the buttons bound the loop, so a call must
    // pass at least as many names as buttons. Each new button is written back through the pointer
    // given, which is how the member fields get set.
    for (QPushButton **button : buttons) {
        *button = equalizerPopupButton(view, QString::fromLatin1(*nameAt++));
        row->addWidget(*button);
    }
    row->addStretch(1);
    return view;
}

// The bands' centre frequencies, lowest first: octaves from 150 Hz.
const char *const kEqualizerBandFrequencies[] = {QT_TRID_NOOP("150 Hz"), QT_TRID_NOOP("300 Hz"),  QT_TRID_NOOP("600 Hz"),
                                                 QT_TRID_NOOP("1.2 kHz"), QT_TRID_NOOP("2.5 kHz"), QT_TRID_NOOP("5 kHz"),
                                                 QT_TRID_NOOP("10 kHz")};

// A scale mark or a band's frequency: small, light on the dark page, never cut.
QLabel *equalizerBandLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(qm::ui::regularGuiFont(11));
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // White at 153 of 255, which is 60 percent opacity.
    qm::ui::setTextColor(label, QColor(255, 255, 255, 153));
    return label;
}

// The whole trimmed text must be a number: " 12 " gives 12, while "12a" and an empty text give the
// fallback. Callers choose a fallback that suits them, such as -1 where no valid id may match.
int equalizerIntOf(const QString &text, int fallback = 0)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

// ---- rules

ZQSettingsWindowDevice::CustomPresetSlot ZQSettingsWindowDevice::customPresetSlot(const QStringList &ids, int presetCount,
                                                                                  int totalCount)
{
    // Looks past the built-in entries for the first position whose id is not its own index, which
    // is a gap left by a deleted preset. With four built in and ids 0, 1, 2, 3, 4, 6, index 5
    // holds 6, so the slot is id 5 and custom number 2. This relies on ids running upwards from 0.
    // An unreadable id counts as -1 and so as a gap.
    for (int i = std::max(0, presetCount); i < ids.size(); ++i)
        if (equalizerIntOf(ids.at(i), -1) != i)
            return {i, i - presetCount + 1};
    // No gap, so the new preset goes at the end: ids 0 to 5 with four built in and a total of 6
    // give id 6 and custom number 3.
    return {totalCount, totalCount - presetCount + 1};
}

QString ZQSettingsWindowDevice::customPresetName(int number)
{
    // The format's one text argument is filled once; what it holds is not read again.
    QString format = qm::localized("HTS_SID_MIX_CUSTOM");
    // A format without the mark is used whole. For example, "Custom %@" with number 2 becomes
    // "Custom Eq2", and "Custom" becomes "Custom2".
    const qsizetype at = format.indexOf(QLatin1String("%@"));
    const QString custom = at < 0 ? format : format.replace(at, 2, QStringLiteral("Eq"));
    return custom + QString::number(number);
}

// The one list behind both the check and the notice, so a character added here is refused and
// shown to the user alike.
const QString &ZQSettingsWindowDevice::forbiddenPresetCharacters()
{
    static const QString characters = QStringLiteral(".\"\\/:*<>|?");
    return characters;
}

// An empty name passes this test; eqEditNameDone turns empty names away before it asks.
bool ZQSettingsWindowDevice::hasForbiddenPresetCharacter(const QString &name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return forbiddenPresetCharacters().contains(c); });
}

QString ZQSettingsWindowDevice::forbiddenCharactersNotice()
{
    QStringList listed;
    for (const QChar c : forbiddenPresetCharacters())
        listed << QString(c);
    return qm::localized("HTS_SID_TITLES_NOT_CONTAIN_SPECIAL_CHAR") + QStringLiteral("\n\n\n(") + listed.join(QStringLiteral(", "))
           + QLatin1Char(')');
}

// ---- building

void ZQSettingsWindowDevice::buildEqualizerPage()
{
    // Starts hidden and is brought up by showPage. The order below matters: the sliders, scale
    // labels and buttons must exist before setEqualizerScale and the connections use them.
    m_equalizerView = new ZQEqualizerView(m_deviceDetails);
    m_equalizerView->setObjectName(QStringLiteral("deviceDetailsEqualizer"));
    m_equalizerView->hide();
    QWidget *body = overlayableBody(m_equalizerView);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);

    auto *presetRow = new QHBoxLayout;
    presetRow->setSpacing(0);
    m_eqListTextField = new QLineEdit(body);
    m_eqListTextField->setObjectName(QStringLiteral("eqListTextField"));
    m_eqListTextField->setReadOnly(true);
    m_eqListTextField->setFixedSize(kEqualizerDropDownWidth - 28, 28);
    m_eqListTableShowHideButton = new QPushButton(body);
    m_eqListTableShowHideButton->setObjectName(QStringLiteral("eqListTableShowHideButton"));
    m_eqListTableShowHideButton->setFixedSize(28, 28);
    m_eqListTableShowHideButton->setIconSize(QSize(12, 12));
    // Without focus, a click on the arrow leaves the keyboard focus where it was.
    m_eqListTableShowHideButton->setFocusPolicy(Qt::NoFocus);
    presetRow->addWidget(m_eqListTextField);
    presetRow->addWidget(m_eqListTableShowHideButton);
    presetRow->addStretch(1);
    column->addLayout(presetRow);

    // The level scale at the left, each band's frequency under its slider.
    auto *bands = new QGridLayout;
    bands->setHorizontalSpacing(12);
    bands->setVerticalSpacing(6);
    // This stretching column and its twin after the last band take equal shares of the spare
    // width, which keeps the scale and the sliders centred together. The scale is in column 1 and
    // band n in column n + 1.
    bands->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 0, 0);
    auto *scale = new QWidget(body);
    scale->setObjectName(QStringLiteral("equalizerScale"));
    scale->setFixedHeight(kEqualizerSliderHeight);
    auto *scaleColumn = new QVBoxLayout(scale);
    scaleColumn->setContentsMargins(0, 0, 0, 0);
    const char *scaleNames[] = {"equalizerScaleTop", "equalizerScaleMiddle", "equalizerScaleBottom"};
    for (int i = 0; i < 3; ++i) {
        // Stretches go between the marks only, so the first mark is pushed to the top, the last to
        // the bottom and the second to the middle.
        if (i > 0)
            scaleColumn->addStretch(1);
        QLabel *mark = equalizerBandLabel(scale, QString::fromLatin1(scaleNames[i]));
        mark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_equalizerScaleLabels[size_t(i)] = mark;
        scaleColumn->addWidget(mark);
    }
    bands->addWidget(scale, 0, 1);
    // Bands count from 1 in object names and in deviceEqSlider, but the frequency table and the
    // level arrays count from 0, hence the band - 1 wherever those are read.
    for (int band = 1; band <= ZQEqualizerView::kBandCount; ++band) {
        auto *slider = ZQCustomSlider::initWithOrientation(true, body);
        slider->setObjectName(QStringLiteral("deviceEq%1Slider").arg(band));
        // Only the starting range: updateEqualizer sets it again through setEqualizerScale each
        // time it draws the levels.
        slider->setRange(kEqualizerBandMinimum, kEqualizerBandMaximum);
        slider->setFixedSize(21, kEqualizerSliderHeight);
        bands->addWidget(slider, 0, band + 1, Qt::AlignHCenter);
        QLabel *frequency = equalizerBandLabel(body, QStringLiteral("deviceEq%1Frequency").arg(band));
        frequency->setText(qm::localized(kEqualizerBandFrequencies[band - 1]));
        frequency->setAlignment(Qt::AlignCenter);
        bands->addWidget(frequency, 1, band + 1, Qt::AlignHCenter);
        // All sliders share one handler, which reads and sends every level, so it need not know
        // which slider moved.
        connect(slider, &ZQCustomSlider::action, this, [this] { deviceEqSliderAction(); });
    }
    bands->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 0, ZQEqualizerView::kBandCount + 2);
    column->addLayout(bands);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    m_equalizerResetButton = new ZQCommonButton(body);
    m_equalizerResetButton->setObjectName(QStringLiteral("equalizerResetButton"));
    m_equalizerSaveButton = new ZQCommonButton(body);
    m_equalizerSaveButton->setObjectName(QStringLiteral("equalizerSaveButton"));
    m_equalizedOkButton = new ZQCommonButton(body);
    m_equalizedOkButton->setObjectName(QStringLiteral("equalizedOkButton"));
    buttons->addWidget(m_equalizerResetButton);
    buttons->addStretch(1);
    buttons->addWidget(m_equalizerSaveButton);
    buttons->addWidget(m_equalizedOkButton);
    for (ZQCommonButton *button : {m_equalizerResetButton, m_equalizerSaveButton, m_equalizedOkButton})
        button->setMinimumWidth(100);
    column->addLayout(buttons);
    m_equalizerView->awakeFromNib();
    setEqualizerScale(kEqualizerBandMaximum);

    // The drop-down lies over the page under the preset field.
    m_eqListTable = new QListWidget(m_equalizerView);
    m_eqListTable->setObjectName(QStringLiteral("eqListTable"));
    m_eqListTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_eqListTable->setFocusPolicy(Qt::NoFocus);
    m_eqListTable->setFrameShape(QFrame::Box);
    QPalette palette = m_eqListTable->palette();
    palette.setColor(QPalette::Base, qm::ui::rgb255(52, 52, 52));
    palette.setColor(QPalette::Highlight, qm::ui::rgb255(36, 132, 212));
    m_eqListTable->setPalette(palette);
    // Placed by hand, since the list hangs over the page and is in no layout. The 24 and 16 repeat
    // the column's left and top margins and 28 is the field's height, so the list starts at y 44,
    // right below the field. Changing those margins means changing this line. The height is only a
    // start; reloadEqListTable fits it to the rows.
    m_eqListTable->setGeometry(24, 16 + 28, kEqualizerDropDownWidth, ZQSettingsEqListCell::kHeight * kEqualizerDropDownRows + 2);
    m_eqListTable->hide();

    connect(m_eqListTableShowHideButton, &QPushButton::clicked, this, [this] { eqListTableShowHide(); });
    connect(m_equalizerResetButton, &QPushButton::clicked, this, [this] { deviceResetEq(); });
    connect(m_equalizerSaveButton, &QPushButton::clicked, this, [this] { deviceAddCustomEq(); });
    connect(m_equalizedOkButton, &QPushButton::clicked, this, [this] { equalizerClose(); });
    // Also gives the button its first arrow image, so it must come after both the list and the
    // button are made.
    setEqListShown(false);
    buildEqualizerPopupViews();
}

// Builds the upper and lower halves once, without parents, and reuses them for each pop-up. The
// delete question has only a lower half of its own: it borrows the notice's upper half, and so
// shares m_noticeText with drawMiniPopupNotice and the limit notice.
void ZQSettingsWindowDevice::buildEqualizerPopupViews()
{
    // The notice: a text above, OK below.
    m_addCustomEqMsg = new QWidget;
    m_addCustomEqMsg->setObjectName(QStringLiteral("addCustomEqMsg"));
    (new QVBoxLayout(m_addCustomEqMsg))->addWidget(m_noticeText = equalizerPopupLabel(m_addCustomEqMsg, QStringLiteral("NoticeText")));
    m_addCustomEqDownOk = equalizerPopupButtons(QStringLiteral("addCustomEqDownOk"), {&m_addCustomEqOkButton}, {"addCustomEqOkButton"});
    // The add pop-up: its question and the proposed name with its edit control.
    m_addCustomEQUpperView = new QWidget;
    m_addCustomEQUpperView->setObjectName(QStringLiteral("addCustomEQUpperView"));
    auto *add = new QVBoxLayout(m_addCustomEQUpperView);
    add->addWidget(m_addCustomEQConfirmationText = equalizerPopupLabel(m_addCustomEQUpperView, QStringLiteral("addCustomEQConfirmationText")));
    auto *nameRow = new QHBoxLayout;
    nameRow->addStretch(1);
    m_addCustomEqName = equalizerPopupLabel(m_addCustomEQUpperView, QStringLiteral("addCustomEqName"));
    // Undoes the helper's minimum width and wrapping, so that the name takes only the room it
    // needs and the edit button sits right beside it.
    m_addCustomEqName->setMinimumWidth(0);
    m_addCustomEqName->setWordWrap(false);
    m_addCustomEqName->setFont(qm::ui::boldGuiFont(13));
    nameRow->addWidget(m_addCustomEqName);
    m_addCustomEqEditButton = new QPushButton(QStringLiteral("\u270E"), m_addCustomEQUpperView);
    m_addCustomEqEditButton->setObjectName(QStringLiteral("editAddCustomEqName"));
    m_addCustomEqEditButton->setFlat(true);
    m_addCustomEqEditButton->setFixedSize(28, 28);
    // On the pop-up's white: the window's light text would not show.
    qm::ui::setTextColor(m_addCustomEqEditButton, Qt::black);
    nameRow->addWidget(m_addCustomEqEditButton);
    nameRow->addStretch(1);
    add->addLayout(nameRow);
    m_addCustomEQDownView = equalizerPopupButtons(QStringLiteral("addCustomEQDownView"), {&m_addCustomEqNoButton, &m_addCustomEqYesButton},
                                                  {"addCustomEqNoButton", "addCustomEqYesButton"});
    m_deleteEqDownOk = equalizerPopupButtons(QStringLiteral("deleteEqDownOk"), {&m_deleteEqNoButton, &m_deleteEqYesButton},
                                             {"deleteEqNoButton", "deleteEqYesButton"});
    // The name editor, with the special-character notice in its place when needed.
    m_addCustomEQEditNameUpperView = new QWidget;
    // The editor and the special-character notice live in the same pair of views. showEqNameEditor
    // decides which set is visible, so the pop-up need not swap views for the notice.
    m_addCustomEQEditNameUpperView->setObjectName(QStringLiteral("addCustomEQEditNameUpperView"));
    auto *editor = new QVBoxLayout(m_addCustomEQEditNameUpperView);
    editor->addWidget(m_eqEditNameLabel = equalizerPopupLabel(m_addCustomEQEditNameUpperView, QStringLiteral("eqEditNameLabel")));
    m_eqEditNameText = new QLineEdit(m_addCustomEQEditNameUpperView);
    // The length limit of name fields applies to it.
    m_eqEditNameText->setObjectName(QStringLiteral("EditName"));
    m_eqEditNameText->setMinimumHeight(28);
    editor->addWidget(m_eqEditNameText);
    editor->addWidget(m_addCustomEqNoticeLabel = equalizerPopupLabel(m_addCustomEQEditNameUpperView, QStringLiteral("addCustomEqNoticeLabel")));
    m_addCustomEQEditNameDownView = equalizerPopupButtons(
        QStringLiteral("addCustomEQEditNameDownView"), {&m_eqEditNameCancelButton, &m_eqEditNameDoneButton, &m_addCustomEqNoticeYesButton},
        {"eqEditNameCancelButton", "eqEditNameDoneButton", "addCustomEqNoticeYesButton"});
    for (QWidget *view : {m_addCustomEqMsg, m_addCustomEqDownOk, m_addCustomEQUpperView, m_addCustomEQDownView, m_deleteEqDownOk,
                          m_addCustomEQEditNameUpperView, m_addCustomEQEditNameDownView})
        m_popupViews.emplace_back(view);

    // OK and both No buttons only end the pop-up; nothing is sent to the speaker.
    connect(m_addCustomEqOkButton, &QPushButton::clicked, this, [this] { closeMiniPopup(); });
    connect(m_addCustomEqNoButton, &QPushButton::clicked, this, [this] { closeMiniPopup(); });
    connect(m_addCustomEqYesButton, &QPushButton::clicked, this, [this] { addCustomEqYes(); });
    connect(m_addCustomEqEditButton, &QPushButton::clicked, this, [this] { editAddCustomEqName(); });
    connect(m_deleteEqNoButton, &QPushButton::clicked, this, [this] { closeMiniPopup(); });
    connect(m_deleteEqYesButton, &QPushButton::clicked, this, [this] { deleteEqYes(); });
    connect(m_eqEditNameDoneButton, &QPushButton::clicked, this, [this] { eqEditNameDone(); });
    connect(m_eqEditNameCancelButton, &QPushButton::clicked, this, [this] { eqEditNameCancel(); });
    connect(m_addCustomEqNoticeYesButton, &QPushButton::clicked, this, [this] { addCustomEqNoticeYes(); });
    // textEdited fires for the user's typing but not for changes made in code, so the clear() in
    // editAddCustomEqName does not come through here.
    connect(m_eqEditNameText, &QLineEdit::textEdited, this, [this] { textDidChange(m_eqEditNameText); });
    m_eqEditNameText->setValidator(new ZQLengthRestrictedTextFieldCell(m_eqEditNameText));
}

// Sets a range symmetric about zero on all sliders and writes the marks to match. A limit of 10
// gives sliders from -10 to 10 and marks of +10, 0 and minus 10 dB. The limit is expected to be
// positive.
void ZQSettingsWindowDevice::setEqualizerScale(int limit)
{
    for (int band = 1; band <= ZQEqualizerView::kBandCount; ++band)
        if (ZQCustomSlider *slider = deviceEqSlider(band))
            slider->setRange(-limit, limit);
    const QString format = qm::localized("%1 dB");
    m_equalizerScaleLabels[0]->setText(format.arg(QStringLiteral("+%1").arg(limit)));
    m_equalizerScaleLabels[1]->setText(format.arg(0));
    // U+2212 is the real minus sign, used instead of a hyphen to match the plus at the top.
    m_equalizerScaleLabels[2]->setText(format.arg(QString(QChar(0x2212)) + QString::number(limit)));
}

QString ZQSettingsWindowDevice::equalizerBandFrequency(int band)
{
    return band >= 1 && band <= ZQEqualizerView::kBandCount ? qm::localized(kEqualizerBandFrequencies[band - 1]) : QString();
}

// Null until the page is built, so callers test the result before using it.
ZQCustomSlider *ZQSettingsWindowDevice::deviceEqSlider(int band) const
{
    return m_equalizerView ? m_equalizerView->deviceEqSlider(band) : nullptr;
}

// Null for a row outside the list, as QListWidget::item returns null there.
ZQSettingsEqListCell *ZQSettingsWindowDevice::eqListRowView(int row) const
{
    QListWidgetItem *item = m_eqListTable->item(row);
    return item ? qobject_cast<ZQSettingsEqListCell *>(m_eqListTable->itemWidget(item)) : nullptr;
}

// ---- showing

void ZQSettingsWindowDevice::showEqualizerDeviceSettings()
{
    // If the window is closing once the page has been put up, the rest is skipped and no speaker
    // is watched or asked.
    showPage(ZQSettingsPages::kEqualizer, m_equalizerView);
    if (m_closing)
        return;
    m_equalizerResetButton->setTitle(qm::localized("COM_SID_RESET"));
    m_equalizerSaveButton->setTitle(qm::localized("COM_SID_SAVE"));
    m_equalizedOkButton->setTitle(qm::localized("COM_TV_SID_OK"));
    equalizerPageForSpeaker();
}

void ZQSettingsWindowDevice::equalizerPageForSpeaker()
{
    // Watching starts before anything is asked, so that an answer finds its observer in place.
    observeEqualizerOf(m_selectedSpeaker);
    setEqListShown(false);
    const auto equalizer = m_selectedSpeaker ? m_selectedSpeaker->equalizer() : nullptr;
    // A speaker that has sent no list yet gets the local entries and is asked: never the
    // presets of the speaker shown before.
    const bool hasList = equalizer && !equalizer->eqListDict().isEmpty();
    if (hasList)
        updateEQList();
    // The speaker is also asked when a list is already held but the preset field is still empty.
    if (!hasList || m_eqListTextField->text().isEmpty()) {
        setEqLocalEntries();
        getEqualizerSetting();
    }
    // Must follow the test of the preset field above: it fills an empty field with the name of
    // preset 0, after which the test could no longer tell.
    updateEqualizer();
}

// The two arrays are parallel: row k shows m_eqListArray[k] and sends the id in
// m_eqListArraypreset[k]. Both must be changed together. The ids are kept as text and turned into
// numbers by equalizerIntOf when they are sent.
void ZQSettingsWindowDevice::setEqLocalEntries()
{
    m_eqListArray = {qm::localized("PC_APP_PENDING_STRING89"), qm::localized("Pop"), qm::localized("Jazz"), qm::localized("Classic")};
    m_eqListArraypreset = {qm::localized("0"), qm::localized("1"), qm::localized("2"), qm::localized("3")};
    reloadEqListTable();
}

void ZQSettingsWindowDevice::observeEqualizerOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Showing the page again for the same speaker keeps the present registrations, so a
    // notification does not come to be handled twice.
    if (speaker.get() == m_equalizerObserved && !m_equalizerTokens.empty())
        return;
    m_equalizerTokens.clear();
    // Kept as a bare pointer to compare by identity; it is not used to reach the speaker.
    m_equalizerObserved = speaker.get();
    if (!speaker)
        return;
    // The reactions are delivered through the main queue and may run after the window has gone.
    // The guarded pointer is null by then, and the reaction is skipped.
    QPointer<ZQSettingsWindowDevice> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    // Each reaction runs only while the page is shown.
    auto observe = [&](QLatin1String name, std::function<void(ZQSettingsWindowDevice &, const qm::Notification &)> reaction) {
        // Three tests stand before each reaction: the window still exists, the equaliser page is
        // current, and the notification is about the selected speaker. What is dropped while
        // another page is up is made good when this page returns, as equalizerPageForSpeaker draws
        // from the speaker's equaliser.
        m_equalizerTokens.push_back(center.addObserver(QString(name), speaker, &qm::mainQueue(), [self, reaction](const qm::Notification &n) {
            if (self && self->m_currentPage == ZQSettingsPages::kEqualizer && self->concernsSelectedSpeaker(n))
                reaction(*self, n);
        }));
    };
    auto redraw = [](ZQSettingsWindowDevice &w, const qm::Notification &) {
        w.updateEqualizer();
        w.reloadEqListTable();
    };
    // Sends to the speaker selected when the reaction runs. The check in observe has already tied
    // the notification to that speaker.
    auto send = [](ZQSettingsWindowDevice &w, QLatin1String name, const TemplateValues &values = {}) {
        if (w.m_selectedSpeaker)
            w.m_selectedSpeaker->performActionWithTemplateAndParams(QString(name), values);
    };
    observe(kUICCurrentEQModeNotification, redraw);
    observe(kUIC7bandEQModeNotification, redraw);
    observe(kUIC7BandEQListNotification, [](ZQSettingsWindowDevice &w, const qm::Notification &) { w.updateEQList(); });
    // Levels set by hand belong to no named preset, so after drawing them the speaker is moved to
    // mode 0, the same index deviceResetEq uses.
    observe(kUIC7bandEQValueNotification, [send](ZQSettingsWindowDevice &w, const qm::Notification &) {
        w.updateEqualizer();
        send(w, kUICSet7bandEQMode, {0});
    });
    // The order counts: updateEqualizer writes the equaliser's preset name into the field, and the
    // first entry of the list then replaces it.
    observe(kUICReset7bandEQValueNotification, [](ZQSettingsWindowDevice &w, const qm::Notification &) {
        w.updateEqualizer();
        if (!w.m_eqListArray.isEmpty())
            w.m_eqListTextField->setText(w.m_eqListArray.first());
    });
    // A new preset is made the current one by its index, then the list is asked for again so that
    // the preset appears in the drop-down with its delete button. Without an equaliser, index 0 is
    // sent.
    observe(kUICAddCustomEQModeNotification, [send](ZQSettingsWindowDevice &w, const qm::Notification &n) {
        const auto speaker = n.objectAs<ZQSpeaker>();
        const auto equalizer = speaker ? speaker->equalizer() : nullptr;
        send(w, kUICSet7bandEQMode, {equalizer ? equalizer->presetIndex() : 0});
        send(w, kUICGet7BandEQList);
    });
    // Only the list is needed: deleteEqYes has already sent mode 0 before asking for the deletion.
    observe(kUICDelCustomEQModeNotification, [send](ZQSettingsWindowDevice &w, const qm::Notification &) { send(w, kUICGet7BandEQList); });
}

// Only sends the two questions. The answers come back later as notifications, which the reactions
// set up in observeEqualizerOf draw.
void ZQSettingsWindowDevice::getEqualizerSetting()
{
    if (!m_selectedSpeaker)
        return;
    m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICGetCurrentEQMode));
    m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICGet7BandEQList));
}

// Draws field, sliders and Save from the equaliser's stored state. Without an equaliser it changes
// nothing, so the page keeps what it showed.
void ZQSettingsWindowDevice::updateEqualizer()
{
    const auto equalizer = m_selectedSpeaker ? m_selectedSpeaker->equalizer() : nullptr;
    if (!equalizer)
        return;
    m_eqListTextField->setText(equalizer->presetName());
    if (m_eqListTextField->text().isEmpty()) {
        const QString pending = qm::localized("PC_APP_PENDING_STRING89");
        m_eqListTextField->setText(pending);
        // The stand-by name and index 0 are written into the speaker's equaliser as well as the
        // field, so code that reads the preset afterwards sees what the page shows.
        equalizer->setPresetName(pending);
        equalizer->setPresetIndex(0);
    }
    const int bands[] = {equalizer->eq1(), equalizer->eq2(), equalizer->eq3(), equalizer->eq4(),
                         equalizer->eq5(), equalizer->eq6(), equalizer->eq7()};
    // A level beyond the range widens it for every band alike, so each slider shows (and sends)
    // its level and the one scale beside them stays true.
    int limit = kEqualizerBandMaximum;
    bool anyBand = false;
    // The limit only grows from the normal maximum. If that were 10, levels of 3 and -14 would
    // give 14 and a scale from -14 to 14, while levels all within 10 would leave it at 10, which
    // also narrows a scale widened earlier.
    for (const int value : bands) {
        anyBand = anyBand || value != 0;
        limit = std::max(limit, std::abs(value));
    }
    // The range is set before the values, so a level beyond the normal range already fits when its
    // slider receives it.
    setEqualizerScale(limit);
    for (int band = 1; band <= ZQEqualizerView::kBandCount; ++band)
        if (ZQCustomSlider *slider = deviceEqSlider(band))
            slider->setFloatValue(float(bands[band - 1]));
    // Save is open only when the preset is called "None" and at least one level is off zero: a
    // named preset is already stored, and a flat curve holds nothing to keep. Moving a slider
    // opens it at once in deviceEqSliderAction, without waiting for this.
    m_equalizerSaveButton->setEnabled(equalizer->presetName() == QLatin1String("None") && anyBand);
}

void ZQSettingsWindowDevice::updateEQList()
{
    const auto equalizer = m_selectedSpeaker ? m_selectedSpeaker->equalizer() : nullptr;
    const ZQEqualizerPresetList list = equalizer ? equalizer->eqListDict() : ZQEqualizerPresetList();
    // An empty list leaves the present entries in place rather than emptying the drop-down.
    if (!list.isEmpty()) {
        m_eqListArray.clear();
        m_eqListArraypreset.clear();
        for (int k = 0; k < list.size(); ++k) {
            // An entry holds the name first and the id second. value() gives an empty text for a
            // missing part, so both arrays grow by one each turn and stay the same length.
            const QStringList entry = list.value(k);
            m_eqListArray << entry.value(0);
            m_eqListArraypreset << entry.value(1);
        }
    }
    reloadEqListTable();
}

void ZQSettingsWindowDevice::reloadEqListTable()
{
    const auto equalizer = m_selectedSpeaker ? m_selectedSpeaker->equalizer() : nullptr;
    const bool fromSpeaker = equalizer && !equalizer->eqListDict().isEmpty();
    // The local entries are all built in.
    const int builtIn = fromSpeaker ? equalizer->eqListPresetCount().value_or(0) : int(m_eqListArray.size());
    // clear() drops the selection, so the row is remembered here and put back after the rebuild.
    const int current = m_eqListTable->currentRow();
    m_eqListTable->clear();
    for (int k = 0; k < m_eqListArray.size(); ++k) {
        auto *item = new QListWidgetItem(m_eqListTable);
        item->setSizeHint(QSize(0, ZQSettingsEqListCell::kHeight));
        auto *cell = new ZQSettingsEqListCell;
        cell->eqName()->setText(m_eqListArray.at(k));
        cell->eqButton()->hide();
        QPushButton *click = cell->eqFakeButton();
        // The row number travels on the button as text and is read back by the click handlers. It
        // indexes the two arrays, which is why a change to them must be followed by a rebuild of
        // the rows.
        click->setProperty(ZQSettingsEqListCell::kIdentifierProperty, QString::number(k));
        connect(click, &QPushButton::clicked, this, [this, click] { setStringValueForEqListTextField(click); });
        QPushButton *remove = cell->eqDeleteButton();
        // With four built in, rows 0 to 3 have no delete button and rows 4 onwards do. A speaker
        // list without a preset count makes this 0, and every row can then be deleted.
        if (k < builtIn) {
            remove->hide();
        } else {
            remove->setProperty(ZQSettingsEqListCell::kIdentifierProperty, QString::number(k));
            connect(remove, &QPushButton::clicked, this, [this, remove] { deleteEqmode(remove); });
            remove->show();
        }
        // The list takes ownership of the cell, so the next clear() removes the cells together
        // with their connections.
        m_eqListTable->setItemWidget(item, cell);
    }
    // The selection returns by row, not by preset, and only if that row still exists: with row 5
    // chosen and the list cut to five rows, nothing stays selected.
    if (current >= 0 && current < m_eqListTable->count())
        m_eqListTable->setCurrentRow(current);
    // Up to six rows without scrolling.
    const int rows = std::clamp(int(m_eqListArray.size()), 1, kEqualizerDropDownRows);
    // Four entries give a list four rows high and fourteen give six rows with scrolling. An empty
    // list keeps the height of one row. The frame is added top and bottom so it does not cut into
    // the rows.
    m_eqListTable->resize(kEqualizerDropDownWidth, ZQSettingsEqListCell::kHeight * rows + 2 * m_eqListTable->frameWidth());
}

// The one place that shows or hides the list, so that the arrow always matches it. It is raised on
// showing because it lies over the sliders.
void ZQSettingsWindowDevice::setEqListShown(bool shown)
{
    m_eqListTable->setVisible(shown);
    if (shown)
        m_eqListTable->raise();
    m_eqListArrowImage = shown ? kArrowUpImage : kArrowDownImage;
    m_eqListTableShowHideButton->setIcon(
        QIcon(QPixmap::fromImage(qm::ui::imageNamed(m_eqListArrowImage, m_eqListTableShowHideButton->iconSize()))));
}

// ---- actions

void ZQSettingsWindowDevice::eqListTableShowHide()
{
    // isHidden() tells whether the list itself was hidden, not whether it can be seen on screen,
    // so the toggle is right even if a parent is hidden.
    setEqListShown(m_eqListTable->isHidden());
}

void ZQSettingsWindowDevice::deviceEqSliderAction()
{
    m_equalizerSaveButton->setEnabled(true);
    if (!m_selectedSpeaker)
        return;
    // The message carries eight values: a leading 0, then bands 1 to 7 in order. Levels are
    // rounded to the nearest whole number, halves away from zero, so 3.6 goes as 4 and -2.5 as -3.
    // A missing slider is sent as 0 to keep the later bands in their places.
    TemplateValues values{0};
    for (int band = 1; band <= ZQEqualizerView::kBandCount; ++band) {
        const ZQCustomSlider *slider = deviceEqSlider(band);
        values << int(std::lround(slider ? slider->floatValue() : 0.0f));
    }
    m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICSet7bandEQValue), values);
}

// The sliders are not moved here. Mode 0 is chosen first, then the reset is asked for, and the
// page is redrawn when the speaker reports the reset.
void ZQSettingsWindowDevice::deviceResetEq()
{
    m_equalizerSaveButton->setEnabled(false);
    if (!m_selectedSpeaker)
        return;
    m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICSet7bandEQMode), {0});
    m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICReset7bandEQValue));
}

void ZQSettingsWindowDevice::equalizerClose()
{
    // OK has no levels to send, as the sliders sent theirs while moving. It only asks for the
    // speaker's present setting again before the window goes.
    getEqualizerSetting();
    auto &modal = qm::ui::ModalRunner::instance();
    // Only a run of this window: the main window's session ends when the window closes.
    modal.stopModalFor(m_window);
    closeWindow();
}

void ZQSettingsWindowDevice::setStringValueForEqListTextField(QAbstractButton *sender)
{
    bool ok = false;
    const int row = sender ? sender->property(ZQSettingsEqListCell::kIdentifierProperty).toString().toInt(&ok) : -1;
    // A missing sender, a missing or unreadable number, or a row no longer in both arrays ends the
    // call with nothing changed.
    if (!ok || row < 0 || row >= m_eqListArray.size() || row >= m_eqListArraypreset.size())
        return;
    m_eqListTable->setCurrentRow(row);
    m_eqListTextField->setText(m_eqListArray.at(row));
    setEqListShown(false);
    // The preset's id is sent, not its row. The two differ once a custom preset has been deleted:
    // row 5 may hold id 6.
    if (m_selectedSpeaker)
        m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICSet7bandEQMode),
                                                              {equalizerIntOf(m_eqListArraypreset.at(row))});
}

void ZQSettingsWindowDevice::deleteEqmode(QAbstractButton *sender)
{
    bool ok = false;
    const int row = sender ? sender->property(ZQSettingsEqListCell::kIdentifierProperty).toString().toInt(&ok) : -1;
    // Besides the checks on the row, a delete is refused while a pop-up is up, since that pop-up
    // may be using the same text and the same pending id.
    if (!ok || row < 0 || row >= m_eqListArray.size() || row >= m_eqListArraypreset.size() || m_miniPopup)
        return;
    // Yes deletes the preset asked about, whatever row it holds by then.
    m_deleteEqId = m_eqListArraypreset.at(row);
    const QString message = qm::localized("COM_SID_EQUALIZER") + QStringLiteral(" : ") + m_eqListArray.at(row) + QStringLiteral(" \n\n")
                            + qm::localized("HTS_SID_DELETE_THESE_EQUALIZER_SETTINGS");
    m_noticeText->setText(message);
    m_customButton->setButtonProperty(m_deleteEqNoButton, qm::localized("COM_SID_NO"));
    m_customButton->setButtonProperty(m_deleteEqYesButton, qm::localized("COM_SID_YES"));
    runMiniPopup(m_addCustomEqMsg, m_deleteEqDownOk, qm::localized("HTS_SID_EQUALIZER_DELETE"));
}

void ZQSettingsWindowDevice::deleteEqYes()
{
    // The id is taken and cleared first, so one question can lead to one deletion at most.
    const std::optional<QString> id = m_deleteEqId;
    m_deleteEqId.reset();
    setEqListShown(false);
    if (m_eqListTable->count() > 0)
        m_eqListTable->setCurrentRow(0);
    // If the list has been renewed meanwhile and the id is gone from it, nothing is sent; the
    // pop-up still closes.
    if (id && m_selectedSpeaker && m_eqListArraypreset.contains(*id)) {
        // The speaker is moved to mode 0 before the deletion, so that it is not left using the
        // preset being removed.
        m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICSet7bandEQMode), {0});
        m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICDelCustomEQMode), {equalizerIntOf(*id)});
    }
    closeMiniPopup();
}

void ZQSettingsWindowDevice::deviceAddCustomEq()
{
    if (m_miniPopup)
        return;
    const auto equalizer = m_selectedSpeaker ? m_selectedSpeaker->equalizer() : nullptr;
    const bool fromSpeaker = equalizer && !equalizer->eqListDict().isEmpty();
    // Without a list from the speaker, both counts are the number of local entries, so their
    // difference is 0 and the limit is not reached. The local ids 0 to 3 then lead to slot 4 and
    // custom number 1.
    const int total = fromSpeaker ? equalizer->eqListTotalCount().value_or(int(m_eqListArraypreset.size())) : int(m_eqListArraypreset.size());
    const int builtIn = fromSpeaker ? equalizer->eqListPresetCount().value_or(0) : int(m_eqListArraypreset.size());
    const QString title = qm::localized("HTS_SID_EQUALIZER_SACVE");
    // A total of 14 with four built in makes ten custom presets, and the notice comes up in place
    // of the question.
    if (total - builtIn >= kMaximumCustomPresets) {
        m_noticeText->setText(qm::localized("HTS_SID_CAN_SAVE_UP_10_EQUALIZER_SETTINGS"));
        m_customButton->setButtonProperty(m_addCustomEqOkButton, qm::localized("COM_TV_SID_OK"));
        runMiniPopup(m_addCustomEqMsg, m_addCustomEqDownOk, title);
        return;
    }
    const CustomPresetSlot slot = customPresetSlot(m_eqListArraypreset, builtIn, total);
    // The chosen id waits on the Yes button and the name in its label until addCustomEqYes reads
    // both. Editing the name therefore leaves the id as it was.
    m_addCustomEqYesButton->setProperty("presetId", slot.id);
    m_addCustomEQConfirmationText->setText(qm::localized("HTS_SID_SAVE_THESE_EQUALIZER_SETTINGS"));
    m_addCustomEqName->setText(customPresetName(slot.number));
    m_customButton->setButtonProperty(m_addCustomEqNoButton, qm::localized("COM_SID_NO"));
    m_customButton->setButtonProperty(m_addCustomEqYesButton, qm::localized("COM_SID_YES"));
    runMiniPopup(m_addCustomEQUpperView, m_addCustomEQDownView, title);
}

// Sends the name the label shows, proposed or edited. The drop-down is not changed here; it
// follows the speaker's answer, which sets off a new request for the list.
void ZQSettingsWindowDevice::addCustomEqYes()
{
    m_equalizerSaveButton->setEnabled(false);
    if (m_selectedSpeaker)
        m_selectedSpeaker->performActionWithTemplateAndParams(
            QString(kUICAddCustomEQMode), {m_addCustomEqYesButton->property("presetId").toInt(), m_addCustomEqName->text()});
    closeMiniPopup();
}

void ZQSettingsWindowDevice::editAddCustomEqName()
{
    // The editor opens empty. The proposed name stays in its own label, so Cancel brings it back
    // untouched.
    m_eqEditNameText->clear();
    m_eqEditNameLabel->setText(qm::localized("HTS_ENTER_TITLE"));
    m_eqEditNameDoneButton->setText(qm::localized("COM_TV_SID_DONE"));
    m_eqEditNameCancelButton->setText(qm::localized("COM_SID_CANCEL"));
    // Set while the name editor is up; Done, Cancel and closeMiniPopup clear it.
    m_popup = true;
    // The pop-up may have been closed earlier with the notice showing, so the editor's controls
    // are brought back before the views are swapped in.
    showEqNameEditor(false);
    swapMiniPopupViews(m_addCustomEQEditNameUpperView, m_addCustomEQEditNameDownView, qm::localized("HTS_SID_EQUALIZER_EDIT_NAME"));
    m_eqEditNameText->setFocus();
}

void ZQSettingsWindowDevice::showEqNameEditor(bool notice)
{
    m_addCustomEqNoticeLabel->setVisible(notice);
    m_addCustomEqNoticeYesButton->setVisible(notice);
    for (QWidget *editor : std::initializer_list<QWidget *>{m_eqEditNameLabel, m_eqEditNameText, m_eqEditNameDoneButton,
                                                            m_eqEditNameCancelButton})
        editor->setVisible(!notice);
}

// A name reaches the label only after passing all the checks; each failure leaves the pop-up as
// the name editor or its notice. An empty field is simply ignored, without a message.
void ZQSettingsWindowDevice::eqEditNameDone()
{
    const QString name = m_eqEditNameText->text();
    if (name.isEmpty())
        return;
    // A false answer from isNameEmpty brings up the toast, and the name goes on only when the
    // answer is true. Keep this sense in mind when changing either side.
    if (!isNameEmpty(name)) {
        ZQToastPopup::showToastPopupWithMessage(qm::localized("Equalizer name can't be empty."), m_equalizerView);
        return;
    }
    if (hasForbiddenPresetCharacter(name)) {
        m_addCustomEqNoticeLabel->setText(forbiddenCharactersNotice());
        m_customButton->setButtonProperty(m_addCustomEqNoticeYesButton, qm::localized("COM_SID_YES"));
        // The notice only covers the editor. The typed text stays in the field, so
        // addCustomEqNoticeYes returns the user to it for correction.
        showEqNameEditor(true);
        return;
    }
    m_popup = false;
    m_addCustomEqName->setText(name);
    showAddCustomEqViews();
}

void ZQSettingsWindowDevice::eqEditNameCancel()
{
    m_popup = false;
    showAddCustomEqViews();
}

void ZQSettingsWindowDevice::addCustomEqNoticeYes()
{
    showEqNameEditor(false);
    m_eqEditNameText->setFocus();
}

void ZQSettingsWindowDevice::showAddCustomEqViews()
{
    swapMiniPopupViews(m_addCustomEQUpperView, m_addCustomEQDownView, qm::localized("HTS_SID_EQUALIZER_SACVE"));
}

// ---- the pop-ups

void ZQSettingsWindowDevice::drawMiniPopupNotice(const QString &text, const QString &title)
{
    // A notice that comes while a pop-up is up is dropped, not queued. Writing its text anyway
    // would replace the question in an open delete pop-up, which uses the same label.
    if (m_miniPopup)
        return;
    m_noticeText->setText(text);
    m_customButton->setButtonProperty(m_addCustomEqOkButton, qm::localized("COM_TV_SID_OK"));
    runMiniPopup(m_addCustomEqMsg, m_addCustomEqDownOk, title);
}

void ZQSettingsWindowDevice::runMiniPopup(QWidget *upper, QWidget *lower, const QString &title)
{
    // On failure there is no pop-up to run, so the call ends before m_miniPopup is used.
    if (!JQCommon::openMiniPopup(m_miniPopup, upper, lower, title))
        return;
    QWidget *popupWindow = m_miniPopup->mainWindow();
    // The filter goes on before the run begins, so that the pop-up's own close button is caught
    // from the start.
    popupWindow->installEventFilter(this);
    qm::ui::ModalRunner::instance().runModal(popupWindow);
}

// Changes the contents of the open pop-up without ending its modal run, which is how the add
// question turns into the name editor and back. A view can only be taken out again if it is in
// m_popupViews.
void ZQSettingsWindowDevice::swapMiniPopupViews(QWidget *upper, QWidget *lower, const QString &title)
{
    if (!m_miniPopup)
        return;
    for (auto [holder, view] : {std::pair{m_miniPopup->miniUpperView(), upper}, std::pair{m_miniPopup->miniDownView(), lower}}) {
        for (const auto &kept : m_popupViews) {
            if (kept.get() != view && kept->parentWidget() == holder) {
                kept->hide();
                // Without a parent the view no longer belongs to the holder, so it is not
                // destroyed along with the pop-up and can be used again.
                kept->setParent(nullptr);
            }
        }
        // A view already in place is left alone. One that was moved has to be shown explicitly,
        // since taking a new parent hides a widget.
        if (view->parentWidget() != holder) {
            qm::ui::fillWithView(holder, view);
            view->show();
        }
    }
    m_miniPopup->setTitle(title);
}

void ZQSettingsWindowDevice::closeMiniPopup()
{
    // May be called more than once for the same pop-up, from a button and again from the queued
    // close; the later call finds no pop-up and does nothing.
    if (!m_miniPopup)
        return;
    m_popup = false;
    // All seven views are named, whichever are in use, because the editor may have taken the place
    // of the add question. A new pop-up view must be added here as well as to m_popupViews.
    JQCommon::endMiniPopupRun(m_miniPopup, this,
                              {m_addCustomEqMsg, m_addCustomEqDownOk, m_addCustomEQUpperView, m_addCustomEQDownView,
                               m_deleteEqDownOk, m_addCustomEQEditNameUpperView, m_addCustomEQEditNameDownView});
    // The pop-up took its dimming away; this window still covers the main window.
    if (m_dimming && m_window->isVisible())
        dimMainWindow();
}

bool ZQSettingsWindowDevice::eventFilter(QObject *watched, QEvent *event)
{
    // The pop-up's own close button: the pop-up goes once its close has run.
    if (event->type() == QEvent::Close && m_miniPopup && watched == m_miniPopup->mainWindow()) {
        QPointer<ZQSettingsWindowDevice> self(this);
        // Queued, because ending the pop-up here would take it down while it is still handling its
        // own close event. The guarded pointer covers the window going away before the queue gets
        // to it.
        qm::mainQueue().async([self] {
            if (self)
                self->closeMiniPopup();
        });
    }
    // The event is still passed on, so the filter watches the close without stopping it.
    return ZQSpeakerListDialogController::eventFilter(watched, event);
}
