// The support pages from the real main window's menus: the terms page (the policy of the user's
// language, the do-not-show-again list by hardware address, the consent commands), the device ID
// from this computer's address table, and the contact window with its link.

#include "SettingsWindowFixtures.h"

#include "model/util/ZQUtils.h"
#include "platform/Settings.h"
#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/Toasts.h"
#include "ui/platform/UrlOpener.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQHyperlinkTextField.h"
#include "ui/widgets/ZQWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest/QTest>

namespace qm::test {
namespace {

// Drives the support pages through menu actions, mouse clicks and scripted speaker answers, then
// checks widgets, stored defaults and the commands the fake speakers received. Each test prepares
// its speakers and any defaults, locale or address table before opening a window, so that the page
// is filled from them. Window work queued by a trigger or click is run with pumpMainQueue, while
// traffic with a fake speaker is awaited with pumpUntil or waitCommands because it takes an
// unknown number of turns. The locale, the process table root and the URL opener are shared by the
// whole process, so they are put back after each test.
class SupportFromMenusTest : public SettingsMainWindowTest
{
protected:
    void TearDown() override
    {
        // m_locale was default-constructed with the fixture, before the test body could change the
        // default, so it still holds the locale to return to.
        QLocale::setDefault(m_locale);
        ZQUtils::setProcRoot(QString());
        qm::ui::setUrlOpenerForTesting(nullptr);
        SettingsMainWindowTest::TearDown();
    }
    // Looked up on each call, because closing the window makes the controller return null and a
    // reopened window is a new lookup. The result is also null when no settings window is open,
    // hence the ASSERT_TRUE(settings()) after a trigger.
    ZQSettingsWindowDevice *settings() const { return dynamic_cast<ZQSettingsWindowDevice *>(controller->settingsWindowDevice()); }
    // Reads the list from the defaults on each call and keeps order and duplicates, so a
    // comparison also catches an address stored twice.
    QStringList stored() const
    {
        QStringList out;
        for (const QVariant &entry : Defaults::standard().listValue(QString(kDoNotShowAgainKey)))
            out << entry.toString();
        return out;
    }
    void clickRowOf(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        const int row = int(settings()->speakersList().indexOf(speaker));
        // indexOf gives -1 for a speaker that is not listed. The assertion then leaves this helper
        // but not the calling test, which carries on with the failure recorded.
        ASSERT_GE(row, 0);
        QTest::mouseClick(settings()->rowView(row)->speakerListFakeButton(), Qt::LeftButton);
        pumpMainQueue();
    }
    // A process table folder whose net/arp lists `lines` (none: no table at all).
    QString arpTable(const QStringList &lines)
    {
        // The counter gives each call its own folder (/proc1, /proc2), so a later table leaves an
        // earlier one intact and a test can switch back to it.
        const QString root = procRoot.path() + QStringLiteral("/proc%1").arg(++tables);
        QDir().mkpath(root + QStringLiteral("/net"));
        // With no lines the net folder exists but holds no arp file, so opening the table fails.
        // Otherwise the file is flushed and closed when this block ends, before the caller can
        // read it.
        if (!lines.isEmpty()) {
            QFile file(root + QStringLiteral("/net/arp"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The first row holds column titles, as in the Linux table, so a reader has to cope
            // with a row that is no entry.
            file.write("IP address       HW type     Flags       HW address            Mask     Device\n");
            for (const QString &line : lines)
                file.write(line.toUtf8() + '\n');
        }
        return root;
    }
    QTemporaryDir procRoot;
    int tables = 0;
    QLocale m_locale;
};

// Three speakers cover the three states of the box: a has an address that is not stored, b has one
// that is, and bare has none. The steps build on each other, as the stored list and the selected
// row carry over from one to the next.
TEST_F(SupportFromMenusTest, TermsShowTheLanguagesPolicyAndKeepTheListByAddress)
{
    const auto a = arrive(2);
    const auto b = arrive(3);
    const auto bare = arrive(4);
    a->remoteDeviceInfo()->setRealMacAddress(QStringLiteral("AA:BB:CC:00:00:02"));
    b->remoteDeviceInfo()->setRealMacAddress(QStringLiteral("AA:BB:CC:00:00:03"));
    bare->remoteDeviceInfo()->setRealMacAddress(QString());
    // Seeded with b's address before the window opens, so b must appear ticked later although
    // nobody ticks it here.
    Defaults::standard().setList(QString(kDoNotShowAgainKey), {QStringLiteral("AA:BB:CC:00:00:03")});
    select(a);
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    build();

    QAction *terms = item("termsAndCondition");
    ASSERT_TRUE(terms->isEnabled());
    terms->trigger();
    pumpMainQueue();
    ASSERT_TRUE(settings());
    EXPECT_EQ(settings()->currentPage(), ZQSettingsPages::kTermsAndConditions);
    EXPECT_TRUE(settings()->settingsWindow()->isVisible());
    EXPECT_NE(controller->modalSession(), 0u);
    EXPECT_EQ(settings()->windowTitle()->text(), qm::localized("COM_TERMS_N_CONDITIONS"));
    EXPECT_EQ(settings()->termsTextView()->toPlainText(), ZQTermsPolicy::loadText(QLocale(QStringLiteral("en_GB"))));
    // Comparing with loadText alone would also pass if both sides fell back to another language,
    // so the text must name its own variant too.
    EXPECT_TRUE(settings()->termsTextView()->toPlainText().contains(QStringLiteral("(British English)")));
    EXPECT_EQ(settings()->termsTextView()->size(), QSize(440, 271));
    EXPECT_EQ(settings()->termsAgreeButton()->text(), qm::localized("COM_MAPP_I_AGREE"));
    QCheckBox *box = settings()->termNConditionDoNotShowAgain();
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    renderToPng(settings()->settingsWindow(), QStringLiteral("settings-window-terms"));

    // Ticked twice: one entry; cleared: gone, Disagree enabled again.
    box->click();
    // The new address goes to the end: b's seeded ...:03 stays first and a's ...:02 follows.
    EXPECT_EQ(stored(), (QStringList{"AA:BB:CC:00:00:03", "AA:BB:CC:00:00:02"}));
    EXPECT_FALSE(settings()->termsDisagreeButton()->isEnabled());
    // Calls the handler directly with the box already ticked, since another click would untick it.
    // The list must not gain a second ...:02.
    settings()->termNConditionDoNotShowAgain(true);
    EXPECT_EQ(stored(), (QStringList{"AA:BB:CC:00:00:03", "AA:BB:CC:00:00:02"}));
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(stored(), QStringList{"AA:BB:CC:00:00:03"});
    EXPECT_TRUE(settings()->termsDisagreeButton()->isEnabled());

    // Another speaker is asked for its consent and shows its own tick.
    const size_t before = fakeOf(b).requests().size();
    clickRowOf(b);
    // The scan starts at the request count taken before the click, so a GetKPI that b received
    // earlier cannot satisfy the wait. Each poll fetches the requests again because the list grows
    // meanwhile.
    ASSERT_TRUE(pumpUntil([&] {
        const auto requests = fakeOf(b).requests();
        for (size_t i = before; i < requests.size(); ++i)
            if (requests[i].name == "GetKPI")
                return true;
        return false;
    }));
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(settings()->termsDisagreeButton()->isEnabled()) << "Disagree follows this speaker's tick";
    // Without a hardware address the box is disabled and nothing is stored.
    clickRowOf(bare);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(settings()->termsDisagreeButton()->isEnabled());
    // A disabled box cannot be clicked, so the handler is called directly to show that it refuses
    // an empty address itself.
    settings()->termNConditionDoNotShowAgain(true);
    EXPECT_EQ(stored(), QStringList{"AA:BB:CC:00:00:03"});

    // A KPI answer of the selected speaker other than 1 or 2 is only logged.
    testing::internal::CaptureStderr();
    fakeOf(bare).pushEvent(speakerReply("KPIValue", "<kpi>3</kpi>"));
    // Waits until the model holds the value, then drains the queue so that the page has reacted
    // before the capture ends. bare is the selected row here, so its 3 must be logged and a's 7
    // must not.
    ASSERT_TRUE(pumpUntil([&] { return bare->termNConditionKpi() == 3; }));
    pumpMainQueue();
    fakeOf(a).pushEvent(speakerReply("KPIValue", "<kpi>7</kpi>"));
    ASSERT_TRUE(pumpUntil([&] { return a->termNConditionKpi() == 7; }));
    pumpMainQueue();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Kpi value is unable to set"), std::string::npos);
    // The first and last match being at the same position means the message occurs exactly once.
    EXPECT_EQ(log.find("Kpi value is unable to set"), log.rfind("Kpi value is unable to set")) << "only the selected speaker's";

    // Agree: "2" to the selected speaker, and the window closes.
    clickRowOf(a);
    QTest::mouseClick(settings()->termsAgreeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetKPI"));
    EXPECT_EQ(valuesSent(fakeOf(a), "SetKPI"), QStringList{"2"});
    pumpMainQueue();
    EXPECT_EQ(controller->settingsWindowDevice(), nullptr);
    EXPECT_EQ(controller->modalSession(), 0u);
    // Disagree: "1".
    item("termsAndCondition")->trigger();
    pumpMainQueue();
    ASSERT_TRUE(settings());
    QTest::mouseClick(settings()->termsDisagreeButton(), Qt::LeftButton);
    // The count covers the whole test: the earlier "2" is the first SetKPI and this "1" the
    // second.
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetKPI", 2));
    EXPECT_EQ(valuesSent(fakeOf(a), "SetKPI"), (QStringList{"2", "1"}));
}

// The first half calls deviceIDOf directly while changing one speaker's IP and the table. The
// second half goes through the menu and the rows, where a fallback address is available.
TEST_F(SupportFromMenusTest, DeviceIDIsTheAddressTablesEntryElseTheAddressTheSpeakerReported)
{
    // Outside the registry: the address of the table's example entry.
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(QStringLiteral("192.168.1.20"));
    const auto outside = ZQSpeaker::speakerWithInfo(info);
    // One row is for the speaker made by hand, the other for arrive(2), which is reached at
    // 127.0.0.2. arrive(5) has no row.
    const QString table = arpTable({QStringLiteral("192.168.1.20     0x1         0x2         00:1a:2b:3c:4d:5e     *        wlan0"),
                                    QStringLiteral("127.0.0.2        0x1         0x2         0a:0b:0c:0d:0e:0f     *        lo")});
    ZQUtils::setProcRoot(table);
    // The row is found by its IP column and the address is turned to upper case: 00:1a:2b:3c:4d:5e
    // becomes 00:1A:2B:3C:4D:5E.
    EXPECT_EQ(ZQSettingsWindowDevice::deviceIDOf(*outside), QStringLiteral("00:1A:2B:3C:4D:5E"));
    info->setIp(QStringLiteral("192.168.1.21"));
    // No row has .21 and this speaker was given no hardware address, so the result is empty rather
    // than an error text.
    EXPECT_EQ(ZQSettingsWindowDevice::deviceIDOf(*outside), QString());
    ZQUtils::setProcRoot(arpTable({}));
    info->setIp(QStringLiteral("192.168.1.20"));
    EXPECT_EQ(ZQSettingsWindowDevice::deviceIDOf(*outside), QString()) << "an unreadable table";
    info->setIp(QString());
    // A missing IP is told apart from a failed lookup: it gives this message, while a known IP
    // without a readable table gives an empty string.
    EXPECT_EQ(ZQSettingsWindowDevice::deviceIDOf(*outside), QStringLiteral("Error converting IP to Mac address"));

    // From the menu, for the speakers of the registry.
    ZQUtils::setProcRoot(table);
    const auto listed = arrive(2);
    const auto unlisted = arrive(5);
    select(listed);
    build();
    QAction *deviceID = item("deviceID");
    ASSERT_TRUE(deviceID->isEnabled());
    deviceID->trigger();
    pumpMainQueue();
    ASSERT_TRUE(settings());
    EXPECT_EQ(settings()->currentPage(), ZQSettingsPages::kDeviceID);
    EXPECT_EQ(settings()->windowTitle()->text(), qm::localized("COM_TABLE_DEVICE_ID_P"));
    EXPECT_EQ(settings()->deviceIDTextField()->text(), QStringLiteral("0A:0B:0C:0D:0E:0F"));
    renderToPng(settings()->settingsWindow(), QStringLiteral("settings-window-device-id"));
    // Not in the table: the hardware address its main information gave.
    clickRowOf(unlisted);
    EXPECT_EQ(settings()->deviceIDTextField()->text(), QStringLiteral("AA:00:00:00:00:05"));
    // Going back shows the table's address again, so the fallback used for the previous row does
    // not stick.
    clickRowOf(listed);
    EXPECT_EQ(settings()->deviceIDTextField()->text(), QStringLiteral("0A:0B:0C:0D:0E:0F"));
}

TEST_F(SupportFromMenusTest, ContactLinksTheSupportAddressInOneWindow)
{
    arrive(2);
    build();
    QList<QUrl> opened;
    // Stands in for the browser and records each URL. It refers to the local list, so it must not
    // outlive this test; TearDown removes it.
    qm::ui::setUrlOpenerForTesting([&](const QUrl &url) { opened << url; });
    QAction *contact = item("contactVelmora");
    ASSERT_TRUE(contact->isEnabled());
    contact->trigger();
    pumpMainQueue();
    auto *support = typedWindow<ZQSupportWindowController>();
    ASSERT_TRUE(support);
    EXPECT_EQ(support->windowType(), 1);
    EXPECT_TRUE(support->window()->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), support->window());
    EXPECT_EQ(support->windowTitle()->text(), qm::localized("COM_SID_WPRO_DEPTH2_CONTACT_VELMORA_TEXT_KR_SERVICE"));
    const QString address = qm::settings::supportSiteAddress();
    // A precondition: the link is found by searching the localized text for the address, so
    // without it there the link checks below would mean nothing.
    ASSERT_TRUE(qm::localized("HTS_SID_WEBSITE_VISIT_URL_COUNTRY").contains(address));
    ZQHyperlinkTextField *text = support->contactInfoText();
    const auto links = text->hyperlinkInfos();
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links.front().url, QStringLiteral("http://") + address);
    EXPECT_EQ(links.front().length, address.size());
    renderToPng(support->window(), QStringLiteral("support-window-contact"));
    // A click on the address opens it in the browser.
    QTest::mouseClick(text, Qt::LeftButton, {}, links.front().rect.center().toPoint());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("http://") + address));

    // A second Contact opens no second window.
    contact->trigger();
    pumpMainQueue();
    // The second trigger must reuse the open window, so the controller still holds one entry and
    // support remains valid.
    EXPECT_EQ(controller->windowControllersArray().size(), 1);
    QTest::mouseClick(support->closeButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_TRUE(controller->windowControllersArray().isEmpty());
    EXPECT_EQ(controller->modalSession(), 0u);

    // A text without the address stays plain.
    Defaults::standard().setText(QString::fromLatin1(qm::settings::kSupportSiteAddressKey), QStringLiteral("help.example.org"));
    // The address changed while no window was open, and the next one is built with it. The
    // localized text does not mention help.example.org, so there is nothing to turn into a link.
    contact->trigger();
    pumpMainQueue();
    support = typedWindow<ZQSupportWindowController>();
    ASSERT_TRUE(support);
    EXPECT_TRUE(support->contactInfoText()->hyperlinkInfos().empty());
    // The field holds rich text, so the phrase has to be escaped the same way before it is
    // searched for.
    EXPECT_TRUE(support->contactInfoText()->text().contains(qm::localized("HTS_SID_FIND_PHONE_SUPPORT_TEAM_WEBSITE").toHtmlEscaped()));
    support->closeWindow();
    pumpMainQueue();
}

TEST_F(SupportFromMenusTest, AContactAddressThatCannotBeOpenedSaysSoInTheSupportWindow)
{
    arrive(2);
    build();
    // Makes each attempt to open a URL report failure, which is what leads to the toast.
    qm::ui::setUrlOpenerResultForTesting([](const QUrl &) { return false; });
    item("contactVelmora")->trigger();
    pumpMainQueue();
    auto *support = typedWindow<ZQSupportWindowController>();
    ASSERT_TRUE(support);
    ZQHyperlinkTextField *text = support->contactInfoText();
    const auto links = text->hyperlinkInfos();
    ASSERT_FALSE(links.empty());
    QTest::mouseClick(text, Qt::LeftButton, {}, links.front().rect.center().toPoint());
    pumpMainQueue();
    // Where the user clicked: on the support window, with the address to copy.
    const QStringList toasts = qm::test::toastTextsOn(support->window());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.front().contains(QStringLiteral("http://") + qm::settings::supportSiteAddress())) << toasts.front().toStdString();
    auto *toast = support->window()->findChild<ZQToastPopup *>();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->isVisible());
    // The text must be selectable with the mouse, or the user could read the address but not copy
    // it.
    EXPECT_TRUE(toast->label()->textInteractionFlags() & Qt::TextSelectableByMouse);
    renderToPng(support->window(), QStringLiteral("support-window-contact-not-opened"));
    qm::test::closeToastsOn(support->window());
    qm::ui::setUrlOpenerResultForTesting({});
    support->closeWindow();
    pumpMainQueue();
}

// Uses the support window on its own, without build() or a menu, so it has to find the selected
// speaker itself. The table and the selection must be in place before it is shown.
TEST_F(SupportFromMenusTest, TheSupportWindowsDeviceIDPageShowsTheSelectedSpeaker)
{
    ZQUtils::setProcRoot(arpTable({QStringLiteral("127.0.0.2        0x1         0x2         0a:0b:0c:0d:0e:0f     *        lo")}));
    select(arrive(2));
    ZQSupportWindowController support;
    support.showSupportWindowWithType(ZQSupportWindowController::kDeviceIDType);
    EXPECT_EQ(support.windowTitle()->text(), qm::localized("COM_TABLE_DEVICE_ID_P"));
    EXPECT_EQ(support.deviceIDTextField()->text(), QStringLiteral("0A:0B:0C:0D:0E:0F"));
    EXPECT_TRUE(support.deviceID()->isVisible());
    // 7 is a type without a page of its own: the number is recorded, but the device ID page shown
    // before stays visible.
    support.showSupportWindowWithType(7);
    EXPECT_EQ(support.windowType(), 7);
    EXPECT_TRUE(support.deviceID()->isVisible()) << "another type shows nothing new";
    // The controller lives on the stack, so its window is closed before it goes out of scope.
    support.closeWindow();
}

} // namespace
} // namespace qm::test
