/*
 * Checks the speaker's input sources: which kind a function-mode text produces, and which titles,
 * status lines, descriptions and images each kind then reports. Most tests build a source, set its
 * connection status, device name or a flag, and read the derived texts back, so the expected
 * values show which of these inputs each kind uses or ignores. The last test covers the source
 * that stands for an AV device, whose texts come from its device name and type and which can
 * produce a remote device record.
 */
#include "model/speaker/ZQSpeakerSource.h"

#include "model/speaker/ZQRemoteDeviceInfo.h"

#include <gtest/gtest.h>

#include <typeinfo>

// No localisation table is loaded in the tests, so every localised text is its key.

TEST(ZQSpeakerSourceFactory, FunctionModeTextsGiveTheirKinds)
{
    struct Case
    {
        const char *text;
        // A reference is enough here, since type_info objects live until the program ends.
        const std::type_info &kind;
        const char *functionMode;
        const char *title;
    };
    // The whole text must match, case included: "Wifi" and "nowifi" both give the plain base
    // source with empty texts, not a null pointer. The AV source's own mode text is not known to
    // the factory either, so it also ends in the base source.
    const Case cases[] = {
        {"wifi", typeid(ZQWifiSpeakerSource), "wifi", "Wi-Fi"},
        {"aux", typeid(ZQAuxSpeakerSource), "aux", "COM_BDP_SID_FUNCTION_AUX_TEXT"},
        {"soundshare", typeid(ZQTvSpeakerSource), "soundshare", "COM_TV_SID_TV_SOUND_CONNECT"},
        {"bt", typeid(ZQBluetoothSpeakerSource), "bt", "COM_SID_BLUETOOTH_KR_ENG"},
        {"usb", typeid(ZQUsbSpeakerSource), "usb", "USB"},
        {"hdmi", typeid(ZQHdmiSpeakerSource), "hdmi", "COM_SID_HDMI"},
        {"coaxial", typeid(ZQCoaxialSpeakerSource), "coaxial", "HTS_SID_NON_COAXIAL"},
        {"optical", typeid(ZQDinSpeakerSource), "optical", "HTS_SID_NON_OPTICAL"},
        {"hdmi1", typeid(ZQHdmiSpeakerSource), "hdmi1", "HDMI1"},
        {"hdmi2", typeid(ZQHdmiSpeakerSource), "hdmi2", "HDMI2"},
        {"Wifi", typeid(ZQSpeakerSource), "", ""},
        {"nowifi", typeid(ZQSpeakerSource), "", ""},
        {"ZQAVFunctionMode", typeid(ZQSpeakerSource), "", ""},
    };
    for (const Case &c : cases) {
        const auto source = ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(c.text));
        // Must stop here on null, because typeid on a dereferenced null pointer throws.
        ASSERT_TRUE(source) << c.text;
        // Compares the exact dynamic type, so a derived source where the base is expected would
        // fail.
        EXPECT_EQ(typeid(*source), c.kind) << c.text;
        EXPECT_EQ(source->functionMode(), QString::fromLatin1(c.functionMode)) << c.text;
        EXPECT_EQ(source->title(), QString::fromLatin1(c.title)) << c.text;
        EXPECT_EQ(source->connectionStatus(), 0) << c.text;
        const QString subMode = c.kind == typeid(ZQSpeakerSource) ? QString() : QStringLiteral("cp");
        EXPECT_EQ(source->subMode(), subMode) << c.text;
    }
    // Two calls with the same text give two objects, so status set on one does not reach the
    // other. Both temporaries live through the comparison, so their addresses cannot coincide.
    EXPECT_NE(ZQSpeakerSourceFactory::sourceFromString(QStringLiteral("usb")),
              ZQSpeakerSourceFactory::sourceFromString(QStringLiteral("usb")));

    // An HDMI mode outside the numbered ones checked above falls back to the general one: "hdmi9"
    // becomes "hdmi" with the general title.
    ZQHdmiSpeakerSource other(QStringLiteral("hdmi9"));
    EXPECT_EQ(other.functionMode(), QStringLiteral("hdmi"));
    EXPECT_EQ(other.text(), QStringLiteral("COM_SID_HDMI"));
    EXPECT_EQ(other.sourceListDescriptionText(), QStringLiteral("HTS_SID_PLAY_AUDIO_FROM_EXTERNAL_SPEAKER_HDMI_CBLE"));
}

TEST(ZQSpeakerSource, StatusLinesByKindAndStatus)
{
    struct Case
    {
        const char *mode;
        int status;
        const char *deviceName;
        bool quorvin;
        const char *line;
    };
    // Bluetooth and USB show the device name at status 1, but at status 2 the no-file text wins
    // even with a name set, as with "Stick". For Bluetooth an empty name at status 1 gives
    // "Connected". TV sound treats a status other than 1, such as 7, as ready. Aux shows a status
    // only when the flag is set, and the remaining kinds show just their title.
    const Case cases[] = {
        {"bt", 1, "Phone", false, "COM_SID_BLUETOOTH_KR_ENG: Phone"},
        {"bt", 1, "", false, "COM_SID_BLUETOOTH_KR_ENG: Connected"},
        {"bt", 2, "", false, "COM_SID_BLUETOOTH_KR_ENG: HTS_SID_NO_FILE"},
        {"bt", 0, "Phone", false, "COM_SID_BLUETOOTH_KR_ENG: COM_SNDFILEDLG_READY"},
        {"soundshare", 1, "", false, "COM_TV_SID_TV_SOUND_CONNECT: COM_SID_CONNECTED"},
        {"soundshare", 7, "", false, "COM_TV_SID_TV_SOUND_CONNECT: COM_SNDFILEDLG_READY"},
        {"usb", 1, "Stick", false, "USB: Stick"},
        {"usb", 2, "Stick", false, "USB: HTS_SID_NO_FILE"},
        {"usb", 0, "", false, "USB: COM_SID_NOT_CONNECTED_KR_NOT"},
        {"aux", 1, "", false, "COM_BDP_SID_FUNCTION_AUX_TEXT"},
        {"aux", 1, "", true, "COM_BDP_SID_FUNCTION_AUX_TEXT: COM_SID_CONNECTED"},
        {"aux", 2, "", true, "COM_BDP_SID_FUNCTION_AUX_TEXT: COM_SID_NOT_CONNECTED_KR_NOT"},
        {"aux", 0, "", true, "COM_BDP_SID_FUNCTION_AUX_TEXT: COM_SID_NOT_CONNECTED_KR_NOT"},
        {"wifi", 1, "x", false, "Wi-Fi"},
        {"hdmi1", 1, "x", false, "HDMI1"},
        {"coaxial", 1, "x", false, "HTS_SID_NON_COAXIAL"},
        {"optical", 1, "x", false, "HTS_SID_NON_OPTICAL"},
    };
    for (const Case &c : cases) {
        const auto source = ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(c.mode));
        source->setConnectionStatus(c.status);
        source->setDeviceName(QString::fromLatin1(c.deviceName));
        // Set after the status on purpose or not, this flag leaves the status alone: the aux row
        // with status 1 still reads as connected. The soundbar flag tested further down resets it.
        source->setZQQuorvin(c.quorvin);
        EXPECT_EQ(source->connectionStatusString(), QString::fromLatin1(c.line)) << c.mode << " " << c.status;
    }
}

TEST(ZQSpeakerSource, UsbAuxAndDescriptions)
{
    ZQUsbSpeakerSource usb;
    const QString idle = QStringLiteral("Play audio from a USB storage device by connecting it directly to a speaker.");
    EXPECT_EQ(usb.descriptionText(), idle);
    // Status 2 counts as connected for the description, although the status line reports no file.
    usb.setConnectionStatus(2);
    EXPECT_EQ(usb.descriptionText(), QStringLiteral("HTS_SID_DEVICE_CONNECTED"));
    EXPECT_EQ(usb.connectionStatusString(), QStringLiteral("USB: HTS_SID_NO_FILE"));
    usb.setConnectionStatus(1);
    EXPECT_EQ(usb.descriptionText(), QStringLiteral("HTS_SID_DEVICE_CONNECTED"));
    // The description follows the status back, so the idle text is not lost after a connection.
    usb.setConnectionStatus(0);
    EXPECT_EQ(usb.descriptionText(), idle);
    EXPECT_EQ(ZQUsbSpeakerSource::playerClass(), QStringLiteral("ZQUSBPlayerViewController"));

    // The source-list description is taken on first read and kept.
    ZQWifiSpeakerSource wifi;
    const QString first = wifi.sourceListDescriptionText();
    EXPECT_EQ(first, QStringLiteral("Listen to stored music from other devices and online streams."));
    wifi.setDescriptionText(QStringLiteral("changed"));
    EXPECT_EQ(wifi.sourceListDescriptionText(), first);
    EXPECT_EQ(ZQBluetoothSpeakerSource().sourceListDescriptionText(),
              QStringLiteral("HTS_SID_LISTEN_STORED_MUSIC_BLUETOOTH"));

    ZQAuxSpeakerSource aux;
    EXPECT_EQ(aux.text(), QStringLiteral(""));
    aux.setZQQuorvin(true);
    EXPECT_EQ(aux.text(), QStringLiteral(" "));
    EXPECT_EQ(ZQTvSpeakerSource().text(), QStringLiteral(" "));
}

TEST(ZQSpeakerSource, SoundbarFlagSwitchesTheOpticalInputToDIn)
{
    ZQDinSpeakerSource din;
    EXPECT_EQ(din.title(), QStringLiteral("HTS_SID_NON_OPTICAL"));
    EXPECT_EQ(din.text(), din.title());
    EXPECT_EQ(din.descriptionText(), QStringLiteral("HTS_SID_PLAY_AUDIO_FROM_EXTERNAL_SHOW_ABOVE"));
    EXPECT_EQ(din.iconName(), QStringLiteral("icon_s_devices_optical"));
    // A non-zero status is needed so that the check after the flag change can show the reset to 0.
    din.setConnectionStatus(1);

    din.setZQSoundBar(true);
    EXPECT_TRUE(din.isSoundBar());
    EXPECT_EQ(din.connectionStatus(), 0);
    // Only the presentation changes to D-IN; the function mode stays "optical", as does the sub
    // mode.
    EXPECT_EQ(din.functionMode(), QStringLiteral("optical"));
    EXPECT_EQ(din.subMode(), QStringLiteral("cp"));
    EXPECT_EQ(din.title(), QStringLiteral("HTS_SID_NON_D_IN"));
    EXPECT_EQ(din.text(), QStringLiteral("HTS_SID_NON_D_IN"));
    EXPECT_EQ(din.descriptionText(), QStringLiteral("HTS_SID_PLAY_AUDIO_FORM_EXTERNAL_DEVICE_DIN_CABLE"));
    EXPECT_EQ(din.iconName(), QStringLiteral("icon_s_devices_din"));
    EXPECT_EQ(din.bigImageName(), QStringLiteral("icon_s_others_din"));
}

TEST(ZQSpeakerSource, IconImages)
{
    ZQSpeakerSource plain;
    // A plain source gives a fully sized image instead of a null one; the centre pixel, 13 of 26
    // each way, must be transparent.
    for (const QImage &image : {plain.iconNormalImage(), plain.iconSelectedImage()}) {
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(26, 26));
        EXPECT_EQ(qAlpha(image.pixel(13, 13)), 0);
    }
    ZQUsbSpeakerSource usb; // its image resource is not installed in the tests
    // A kind whose image cannot be loaded gives a null image, not the transparent one of the plain
    // source.
    EXPECT_TRUE(usb.iconNormalImage().isNull());
}

TEST(ZQAVSpeakerSource, DeviceTypesAndRecord)
{
    struct Case
    {
        uint64_t type;
        const char *typeString;
        const char *icon;
        const char *big;
        const char *titleType;
    };
    // Types 2 and 3 share their images but differ in both texts. Types outside 1 to 4, here 0 and
    // 7, give "none" and no image names, yet their title type is still "TV".
    const Case cases[] = {
        {1, "tv", "icon_s_devices_tv", "icon_s_others_tv", "TV"},
        {2, "bdp", "icon_s_devices_BD", "icon_s_others_BD", "BD Player"},
        {3, "pvr", "icon_s_devices_BD", "icon_s_others_BD", "PVR"},
        {4, "bdhts", "icon_s_devices_HTS", "icon_s_others_HTS", "HTS"},
        {7, "none", "", "", "TV"},
        {0, "none", "", "", "TV"},
    };
    for (const Case &c : cases) {
        ZQAVSpeakerSource av;
        av.setDeviceType(c.type);
        EXPECT_EQ(av.deviceTypeString(), QString::fromLatin1(c.typeString)) << c.type;
        EXPECT_EQ(av.iconName(), QString::fromLatin1(c.icon)) << c.type;
        EXPECT_EQ(av.bigImageName(), QString::fromLatin1(c.big)) << c.type;
        EXPECT_EQ(av.deviceTitleTypeString(), QString::fromLatin1(c.titleType)) << c.type;
    }

    ZQAVSpeakerSource av;
    EXPECT_EQ(av.functionMode(), QStringLiteral("ZQAVFunctionMode"));
    EXPECT_EQ(av.subMode(), QStringLiteral("device"));
    av.setDeviceName(QStringLiteral("Living TV"));
    av.setDeviceIP(QStringLiteral("127.0.0.9"));
    av.setDeviceMACAddr(QStringLiteral("AA:BB:CC:DD:EE:FF"));
    av.setDeviceType(4);
    EXPECT_EQ(av.title(), QStringLiteral("Living TV"));
    EXPECT_EQ(av.text(), QStringLiteral("Living TV"));
    EXPECT_EQ(av.descriptionText(), QStringLiteral("HTS_SID_DEVICE_CONNECTED"));
    EXPECT_EQ(av.sourceListDescriptionText(),
              QStringLiteral("Connect your speakers and your Living TV via Wi-Fi to enjoy surround sound."));
    // Unlike Bluetooth or USB, the line is the device name alone, with no status after it.
    EXPECT_EQ(av.connectionStatusString(), QStringLiteral("Living TV"));

    const auto info = av.remoteDeviceInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name(), QStringLiteral("Living TV"));
    // The record takes both its name and its model name from the device name.
    EXPECT_EQ(info->modelName(), QStringLiteral("Living TV"));
    EXPECT_EQ(info->ip(), QStringLiteral("127.0.0.9"));
    EXPECT_EQ(info->realMacAddress(), QStringLiteral("AA:BB:CC:DD:EE:FF"));
    // The record's speaker type is not the device type: 4 was set above and 5 comes out.
    EXPECT_EQ(info->speakerType(), 5);
    EXPECT_NE(av.remoteDeviceInfo(), info); // a new record each time
}
