// The name page of the per-speaker settings window: renames the selected speaker, or the group of
// a surround set's main speaker, and reports the answer as a toast.
//
// The field is filled when the page shows, when the user picks another speaker and after that
// speaker's own name reply; a list reload (any speaker's notification) leaves the typing alone.
// Only replies from the speaker a name was sent to toast.

#include "ui/settings/ZQSettingsWindowDevice.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Lets the user edit a speaker's name, sends it and handles the reply. buildEditNamePage creates
// the widgets and showEditNameDeviceSettings fills them and registers the observers, so the build
// has to come first. Saving stores the target's address in m_renamedAddress and sends the name;
// the reply arrives as a notification in speakerUpdate, which accepts it only while that address
// is set and then clears it. Typing passes through textDidChange, which enables Save and cuts text
// that takes more UTF-8 bytes than this limit.
constexpr int kEditNameMaximumBytes = ZQLengthRestrictedTextFieldCell::kMaximumBytes;

} // namespace

// Returns a reference to one static list, built on the first call and valid until the program
// ends. Its order is the order of the rows on the page. The strings are lookup keys for
// qm::localized, so their spelling has to stay as the string table has it.
const QStringList &ZQSettingsWindowDevice::speakerNamePresetKeys()
{
    static const QStringList keys = {
        QStringLiteral("HTS_SID_HOME"),     QStringLiteral("HTS_LIBRARY"),        QStringLiteral("HTS_SID_OFFICE"),
        QStringLiteral("HTS_SID_LIVING_ROOM"), QStringLiteral("HTS_SID_BEDROOM"), QStringLiteral("HTS_SID_BATHROOM"),
        QStringLiteral("HTS_SID_ROMM"),     QStringLiteral("HTS_SID_SMAL_ROMM"),  QStringLiteral("COM_SID_TRANS_KITCHEN"),
    };
    return keys;
}

// Drops characters from the end until the UTF-8 form fits; text that already fits comes back
// unchanged. The limit counts bytes, not characters: with a limit of 4, "aé€" takes 1 + 2 + 3 = 6
// bytes, loses the euro sign and returns "aé" with 3. A character stored as a surrogate pair goes
// as a whole, since half a pair is not valid text.
QString ZQSettingsWindowDevice::fittingUtf8(const QString &text, int bytes)
{
    QString out = text;
    while (!out.isEmpty() && out.toUtf8().size() > bytes) {
        // A whole character: both halves of a surrogate pair.
        const bool pair = out.size() >= 2 && out.back().isLowSurrogate() && out.at(out.size() - 2).isHighSurrogate();
        out.chop(pair ? 2 : 1);
    }
    return out;
}

// Creates the page hidden and without button titles or preset rows; showEditNameDeviceSettings
// sets those on showing, in the language then in use.
void ZQSettingsWindowDevice::buildEditNamePage()
{
    m_editView = new QWidget(m_deviceDetails);
    m_editView->setObjectName(QStringLiteral("deviceDetailsEdit"));
    m_editView->hide();
    auto *column = new QVBoxLayout(overlayableBody(m_editView));
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(10);
    auto *fieldRow = new QHBoxLayout;
    m_editNameSpeakerText = new QLineEdit(m_editView);
    m_editNameSpeakerText->setObjectName(QStringLiteral("EditName"));
    m_editNameSpeakerText->setMinimumHeight(28);
    fieldRow->addWidget(m_editNameSpeakerText, 1);
    auto *clear = new QPushButton(QStringLiteral("\u2715"), m_editView);
    clear->setObjectName(QStringLiteral("editNameClearText"));
    clear->setFlat(true);
    clear->setFixedSize(28, 28);
    m_editNameClearButton = clear;
    fieldRow->addWidget(clear);
    column->addLayout(fieldRow);
    m_editNameList = new QListWidget(m_editView);
    m_editNameList->setObjectName(QStringLiteral("editNameList"));
    m_editNameList->setFrameShape(QFrame::NoFrame);
    QPalette palette = m_editNameList->palette();
    palette.setColor(QPalette::Base, qm::ui::rgb255(52, 52, 52));
    palette.setColor(QPalette::Text, Qt::white);
    m_editNameList->setPalette(palette);
    column->addWidget(m_editNameList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_editNameCancelButton = new ZQCommonButton(m_editView);
    m_editNameCancelButton->setObjectName(QStringLiteral("editNameCancelButton"));
    m_editNameSaveButton = new ZQCommonButton(m_editView);
    m_editNameSaveButton->setObjectName(QStringLiteral("editNameSaveButton"));
    for (ZQCommonButton *button : {m_editNameCancelButton, m_editNameSaveButton}) {
        button->setMinimumWidth(100);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    connect(m_editNameList, &QListWidget::itemClicked, this, [this] { setStringValueForEditNameSpeakerText(); });
    connect(m_editNameSaveButton, &QPushButton::clicked, this, [this] { editNameSave(); });
    connect(m_editNameCancelButton, &QPushButton::clicked, this, [this] { editNameCancel(); });
    connect(clear, &QPushButton::clicked, this, [this] { editNameClearText(); });
    // textEdited fires for the user's typing but not for setText, so filling the field from code
    // does not pass through textDidChange.
    connect(m_editNameSpeakerText, &QLineEdit::textEdited, this, [this] { textDidChange(m_editNameSpeakerText); });
}

// Save starts disabled, because the field is about to show the name the speaker already has. If
// m_closing is set once showPage returns, the page is not filled.
void ZQSettingsWindowDevice::showEditNameDeviceSettings()
{
    m_editNameSaveButton->setEnabled(false);
    showPage(ZQSettingsPages::kEditName, m_editView);
    if (m_closing)
        return;
    // Rebuilt on each showing together with the list rows below. Both must keep the same order and
    // length, because a clicked row is used as an index into this list.
    m_speakerNamePresets.clear();
    for (const QString &key : speakerNamePresetKeys())
        m_speakerNamePresets << qm::localized(key);
    refillEditName();
    m_editNameSaveButton->setTitle(qm::localized("COM_SID_SAVE"));
    m_editNameCancelButton->setTitle(qm::localized("COM_SID_CANCEL"));
    m_editNameList->clear();
    for (const QString &name : m_speakerNamePresets) {
        auto *item = new QListWidgetItem(name, m_editNameList);
        item->setSizeHint(QSize(0, ZQSettingsWindowDeviceCell::kHeight));
    }
    // Registered only while no tokens are held, so showing the page again does not make one reply
    // arrive twice. The callbacks hold a QPointer, as a queued one may run after the window is
    // gone.
    if (m_editNameTokens.empty()) {
        auto &center = qm::NotificationCenter::defaultCenter();
        QPointer<ZQSettingsWindowDevice> self(this);
        for (const QString &name : {QString(kUICSpkNameNotification), QString(kUICGroupNameNotification),
                                   QString(kUICSpkNameErrorNotification)}) {
            m_editNameTokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self](const qm::Notification &n) {
                if (self)
                    self->speakerUpdate(n);
            }));
        }
    }
    if (!m_editNameSpeakerText->validator())
        m_editNameSpeakerText->setValidator(new ZQLengthRestrictedTextFieldCell(m_editNameSpeakerText));
}

// With no speaker selected the field is emptied, so the name of an earlier selection does not
// remain.
void ZQSettingsWindowDevice::refillEditName()
{
    m_editNameSpeakerText->setText(m_selectedSpeaker ? displayedName(*m_selectedSpeaker) : QString());
}

void ZQSettingsWindowDevice::setStringValueForEditNameSpeakerText()
{
    // currentRow is -1 when no row is current, hence the lower bound.
    const int row = m_editNameList->currentRow();
    if (row < 0 || row >= m_speakerNamePresets.size())
        return;
    m_editNameSpeakerText->setText(m_speakerNamePresets.at(row));
}

void ZQSettingsWindowDevice::editNameClearText()
{
    m_editNameSpeakerText->clear();
}

// Walks the speaker list for the entry that stands for the selected speaker and sends one command
// to the first match. With no selection or no match nothing is sent, and Save is still disabled at
// the end.
void ZQSettingsWindowDevice::editNameSave()
{
    const QString name = m_editNameSpeakerText->text();
    if (!isNameEmpty(name)) {
        ZQToastPopup::showToastPopupWithMessage(qm::localized("Speaker name can't be empty."), m_editView);
        m_editNameSaveButton->setEnabled(false);
        return;
    }
    const auto selected = m_selectedSpeaker;
    if (selected) {
        if (const auto items = speakers().speakerItemsList()) {
            for (const auto &item : *items) {
                const auto speaker = item ? item->speaker() : nullptr;
                if (!speaker)
                    continue;
                const auto group = item->group();
                if (group) {
                    // A group without a main speaker falls back to the entry's own speaker. A
                    // grouped entry that fails the test below is passed over and never gets the
                    // single-speaker command.
                    const auto main = group->mainSpeaker() ? group->mainSpeaker() : speaker;
                    if (main->groupMode() == 2 && main->isEqualToSpeaker(*selected)) {
                        // Noted before the command goes out, so that the reply finds the address
                        // it is compared with. A later save overwrites it, and then only the newer
                        // target's reply counts.
                        m_renamedAddress = main->ipAddress();
                        main->performActionWithTemplateAndParams(QString(kUICSetGroupName), {name});
                        break;
                    }
                } else if (speaker->isEqualToSpeaker(*selected)) {
                    m_renamedAddress = speaker->ipAddress();
                    speaker->performActionWithTemplateAndParams(QString(kUICSetSpkName), {name});
                    break;
                }
            }
        }
    }
    m_editNameSaveButton->setEnabled(false);
}

// Dropping the tokens ends the observation, and the next showing registers it anew.
void ZQSettingsWindowDevice::editNameCancel()
{
    m_editNameTokens.clear();
    closeWindow();
}

void ZQSettingsWindowDevice::speakerUpdate(const qm::Notification &notification)
{
    const auto speaker = notification.objectAs<ZQSpeaker>();
    // The empty check makes the page ignore name changes it did not ask for, including those from
    // a speaker that has no address yet.
    if (!speaker || m_renamedAddress.isEmpty() || speaker->ipAddress() != m_renamedAddress)
        return;
    // Cleared before the result is examined, so one save gives at most one toast even if the
    // speaker sends several name notifications.
    m_renamedAddress.clear();
    // Any one of three signs means failure: the error notification itself, an "error" entry, or a
    // failed status in the user info. The typed name then stays in the field.
    const bool failed = notification.name == QString(kUICSpkNameErrorNotification)
                        || notification.userInfo.contains(QStringLiteral("error"))
                        || notification.userInfo.value(QString(kZQResponseDataStatusKey)).toString()
                               == QString(kZQResponseDataStatusFail);
    if (failed) {
        ZQToastPopup::showToastPopupWithMessage(qm::localized("Problem in changing speaker name"), m_editView);
        return;
    }
    reloadDataWithPreservedSelection();
    // The selection may have changed while the reply was on its way; refilling then would
    // overwrite what is being typed for another speaker.
    if (m_currentPage == ZQSettingsPages::kEditName && m_selectedSpeaker && m_selectedSpeaker->isEqualToSpeaker(*speaker))
        refillEditName();
    ZQToastPopup::showToastPopupWithMessage(qm::localized("Edit speaker name successful."),
                                            ZQMiniPopupController::mainContentView());
}

void ZQSettingsWindowDevice::textDidChange(QLineEdit *field)
{
    if (!field || field->objectName() != QLatin1String("EditName"))
        return;
    const QString text = field->text();
    if (text.toUtf8().size() <= kEditNameMaximumBytes) {
        if (field == m_editNameSpeakerText)
            m_editNameSaveButton->setEnabled(true);
        return;
    }
    // m_popup lets one toast through and stays false for kToastGuardMs, so steady typing at the
    // limit does not stack up toasts. The text is cut below in either case.
    if (m_popup) {
        m_popup = false;
        ZQToastPopup::showToastPopupWithMessage(QStringLiteral("Maximum number of characters exceeded."),
                                                ZQMiniPopupController::mainContentView());
        QPointer<ZQSettingsWindowDevice> self(this);
        qm::mainQueue().after(std::chrono::milliseconds(ZQLengthRestrictedTextFieldCell::kToastGuardMs), [self] {
            if (self)
                self->m_popup = true;
        });
    }
    // The cut is made at the end of the text, even when the extra character was typed in the
    // middle.
    field->setText(fittingUtf8(text, kEditNameMaximumBytes));
}
