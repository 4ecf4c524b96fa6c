#pragma once
// The per-speaker settings window over fake speakers: a probe that opens the frame on any page's
// rule, and the helpers the settings tests share.

#include "../speakers/SpeakerViewsFixtures.h"

#include "ui/settings/ZQSettingsPages.h"
#include "ui/settings/ZQSettingsWindowDevice.h"
#include "ui/widgets/ZQToastPopup.h"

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
    // The texts of the toasts shown on `host`.
    static QStringList toastsOn(QWidget *host)
    {
        QStringList out;
        if (host)
            for (ZQToastPopup *toast : host->findChildren<ZQToastPopup *>())
                out << toast->label()->text();
        return out;
    }
    std::unique_ptr<SettingsFrameProbe> window;
};

} // namespace qm::test
