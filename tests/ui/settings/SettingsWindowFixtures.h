#pragma once
// The per-speaker settings window over fake speakers: a probe that opens the frame on any page's
// rule, and the helpers the settings tests share.

#include "../speakers/SpeakerViewsFixtures.h"

#include "support/ui/Toasts.h"
#include "ui/settings/ZQManualSpeakerUpdate.h"
#include "ui/settings/ZQSettingsPages.h"
#include "ui/settings/ZQSettingsWindowController.h"
#include "ui/settings/ZQSettingsWindowDevice.h"
#include "ui/settings/ZQSupportWindowController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QAction>
#include <QLabel>
#include <QWidget>

namespace qm::test {

// Opens the frame on any page's rule without the page's own controls.
class SettingsFrameProbe : public ZQSettingsWindowDevice
{
public:
    using ZQSettingsWindowDevice::showPage;
    void showRule(int page)
    {
        if (!m_placeholder)
            m_placeholder = new QWidget(deviceDetails());
        showPage(page, m_placeholder);
    }

private:
    QWidget *m_placeholder = nullptr;
};

// The values of each command called `name` the fake decoded, joined by ",".
inline QStringList decodedValues(const FakeSpeaker &fake, const std::string &name)
{
    QStringList out;
    for (const auto &command : decodedCommands(fake, name))
        out << command.values.join(QLatin1Char(','));
    return out;
}

class SettingsWindowTest : public SpeakerViewsTest
{
protected:
    void TearDown() override
    {
        window.reset();
        SpeakerViewsTest::TearDown();
    }
    static QStringList namesOf(const QList<std::shared_ptr<ZQSpeaker>> &list)
    {
        QStringList names;
        for (const auto &speaker : list)
            names << speaker->name();
        return names;
    }
    SettingsFrameProbe &open()
    {
        window = std::make_unique<SettingsFrameProbe>();
        return *window;
    }
    // The settings queries a fake decoded, in order, from its request `from` on (a speaker asks
    // some of them itself when it connects).
    static QStringList queries(const FakeSpeaker &fake, size_t from = 0)
    {
        static const QStringList asked = {"UICGetNetworkStandByMode", "UICGetApInfo",     "UICGetLed",
                                          "UICGetAudioUI",            "UICGetAutoUpdate", "UICGetSoftwareVersion",
                                          "UICGetSubSoftwareVersion", "UICGetKPI",        "UICGetTethraOutput"};
        QStringList out;
        const auto requests = fake.requests();
        for (size_t i = from; i < requests.size(); ++i) {
            // The fake names a command without its family.
            const QString name = QStringLiteral("UIC") + QString::fromStdString(requests[i].name);
            if (asked.contains(name))
                out << name;
        }
        return out;
    }
    static QStringList toastsOn(QWidget *host) { return toastTextsOn(host); }
    std::unique_ptr<SettingsFrameProbe> window;
};

// An answer or event of a speaker; `result` "ok" or "ng".
inline std::string speakerReply(const std::string &method, const std::string &response, const std::string &result = "ok")
{
    return "<UIC><method>" + method + "</method><version>1.0</version><user_identifier></user_identifier>"
           "<response result=\"" + result + "\">" + response + "</response></UIC>";
}

// The speaker's confirmation of an alarm write ("AlarmInfo"): the values `v` it was sent, in the
// command's order (slot, hour, minutes, days, volume, title, description, picture, address).
inline std::string alarmInfoAnswer(const QStringList &v)
{
    const auto at = [&v](int i) { return v.value(i).toHtmlEscaped().toStdString(); };
    return speakerReply("AlarmInfo", "<index>" + at(0) + "</index><hour>" + at(1) + "</hour><min>" + at(2) + "</min><week>"
                                         + at(3) + "</week><volume>" + at(4) + "</volume><title>" + at(5)
                                         + "</title><description>" + at(6) + "</description><thumbnail>" + at(7)
                                         + "</thumbnail><stationurl>" + at(8) + "</stationurl><alarm>on</alarm>");
}

// The real main window with the real windows of the settings menus, opened from the menus.
class SettingsMainWindowTest : public MainWindowTestBase
{
protected:
    void SetUp() override
    {
        MainWindowTestBase::SetUp();
        auto &registry = classes.registry;
        registry.add<ZQSettingsWindowDevice>(QString::fromLatin1(ZQShellClassNames::kSettingsWindowDevice));
        registry.add<ZQSettingsWindowDevice>(QString::fromLatin1(ZQShellClassNames::kSettingsWindowDeviceUpdate));
        registry.add<ZQManualSpeakerUpdate>(QString::fromLatin1(ZQShellClassNames::kManualSpeakerUpdate));
        registry.add<ZQSettingsWindowController>(QString::fromLatin1(ZQShellClassNames::kSettingsWindow));
        registry.add<ZQSupportWindowController>(QString::fromLatin1(ZQShellClassNames::kSupportWindow));
    }
    void TearDown() override
    {
        // Windows still open close before the speakers go.
        controller.reset();
        pumpMainQueue();
        MainWindowTestBase::TearDown();
    }
    QAction *item(const char *name) const { return controller->menuItem(QString::fromLatin1(name)); }
    static bool waitCommands(const FakeSpeaker &fake, const std::string &name, int count = 1)
    {
        return pumpUntil([&] { return decodedCommands(fake, name).size() >= count; });
    }
    static QStringList valuesSent(const FakeSpeaker &fake, const std::string &name) { return decodedValues(fake, name); }
    // The first of the main window's typed windows that is a T, or null.
    template<class T>
    T *typedWindow() const
    {
        for (ZQShellComponent *component : controller->windowControllersArray())
            if (auto *typed = dynamic_cast<T *>(component))
                return typed;
        return nullptr;
    }
};

} // namespace qm::test
