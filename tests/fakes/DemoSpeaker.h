#pragma once
// A whole stand-in speaker on one address: its UPnP side (found by a search for the receiver
// type of the default settings), its command channel on 55001, answers to the queries a newly
// connected speaker gets, and a little state (name, volume, mute, input) that its Set commands
// change. It offers TuneIn, Amazon, Tidal, Deezer, 7digital, Spotify and Rhapsody signed in (Amazon,
// Tidal, Deezer and Rhapsody with their tabs, lists and folders, Amazon's albums and artists in
// alphabetic sections and its searches, Deezer's What's Hot in sections; 7digital's Your Music with
// an empty playlists list) and SiriusXM and Napster signed out. Run it inside the private namespace with its veth pair only (it multicasts).
//
// What it confirms, as a speaker does:
// - TuneIn: three presets and two favourites, a browse tree (categories, folders, stations) that
//   opens and goes back, and a station that plays when chosen;
// - sign-in: user "demo" with password "demo" signs in to any service, every other account is
//   refused with the speaker's error; sign-out signs out;
// - groups: a main asked to group starts one and reports it, a sub asked to join reports its
//   main, each with its place when the group is a stereo pair or a surround one; ungrouping the
//   main also ungroups the stand-ins of its group (setPeers);
// - the seven-band equaliser (four presets, custom ones added and deleted, bands set and reset),
//   bass, treble, balance and DRC,
//   the sleep timer and the alarms (set, switched, deleted) answer with the values they took;
// - the next or the last song (CPMSetSkipCurrentTrack, CPMSetPreviousTrack, UICSetTrickMode,
//   UICSetUsbTrickMode): playing at once; a USB stick with songs sits in its USB input;
// - play, pause or stop (CPMSetPlaybackControl, UICSetPlaybackControl): the new play state, but only after
//   kPlaybackControlDelay, as a speaker that fills its buffer first, so that the window's busy
//   indicator can be watched while it turns.

#include "fakes/FakeSpeaker.h"
#include "fakes/FakeUpnpSpeaker.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

class DemoSpeaker {
public:
    static constexpr std::chrono::milliseconds kPlaybackControlDelay{5000};

    struct Options {
        std::string address = "10.77.0.3";
        std::string name = "Kitchen";
        std::string model = "QMSPKR_1000";
        std::string uuid = "demo-1";
        std::string mac; // empty: "AA:00:00:00:00:<last byte of the address>"
        // A file naming the commands heard but left unanswered, one a line: "COMMAND" for every
        // stand-in, "NAME: COMMAND" for the one started with that name. Read at each command, so
        // that a walk can make a speaker fall silent and speak again.
        std::string unansweredFile;
    };

    explicit DemoSpeaker(Options options);
    ~DemoSpeaker();
    DemoSpeaker(const DemoSpeaker &) = delete;
    DemoSpeaker &operator=(const DemoSpeaker &) = delete;

    // Called with every command text received (on the channel's threads).
    void onCommand(std::function<void(const std::string &)> observer);
    // False with the reason in `error` when an address cannot be bound.
    bool start(std::string &error);
    // Announces its leaving.
    void byebye() { m_upnp.byebye(); }

    // The other stand-ins of the same process, so that ungrouping a main reaches its subs.
    void setPeers(std::vector<DemoSpeaker *> peers);

    FakeSpeaker &channel() { return m_channel; }
    const Options &options() const { return m_options; }
    int volume() const;
    bool mute() const;

private:
    bool leavesUnanswered(const std::string &command) const;

    struct Alarm
    {
        std::string hour, min, week, volume, title, description, thumbnail, stationurl;
        bool on = true;
    };

    std::vector<std::string> answer(const FakeSpeaker::Request &request);
    // Under m_mutex; what must reach the other stand-ins goes into `after`.
    std::vector<std::string> answerLocked(const FakeSpeaker::Request &request, std::vector<DemoSpeaker *> &after);
    std::vector<std::string> settingsAnswer(const FakeSpeaker::Request &request, std::vector<DemoSpeaker *> &after);
    std::string cpList() const;
    std::string signInAnswer(const std::string &command, const std::string &cpname, const std::string &user,
                             const std::string &password);
    std::string mainInfo() const;
    std::string eqAnswer(const char *method, bool withName) const;
    std::string alarmList() const;
    // Leaves its group as its main tells it to.
    void ungroupedByMain();
    // Sends `body` as an event once `delay` has passed (from a thread of its own).
    void pushLater(std::chrono::milliseconds delay, std::string body);
    void laterLoop();

    Options m_options;
    FakeUpnpSpeaker m_upnp;
    FakeSpeaker m_channel;
    mutable std::mutex m_mutex;
    std::function<void(const std::string &)> m_observer;
    std::string m_name;
    int m_volume = 12;
    bool m_mute = false;
    std::string m_function = "wifi";
    std::string m_service;  // the service last selected ("21" Tidal)
    int m_tidalMenu = 0;    // Tidal's selected sub-menu
    int m_deezerMenu = 0;   // Deezer's selected sub-menu
    int m_stationsMenu = 0; // the selected sub-menu of Qobuz, Wisp Music, Pandora, MelOn, iHeartRadio,
                            // 8tracks, Murfie or JUKE
    int m_sevenDigitalMenu = 0; // 7digital's selected sub-menu
    int m_rhapsodyMenu = 0; // Rhapsody's selected sub-menu
    int m_amazonMenu = 1;   // Amazon's selected sub-menu (Albums)
    std::string m_tuneInFolder; // the TuneIn folder shown ("" the root)
    std::map<std::string, std::string> m_signedIn; // service name -> user name
    // Group: "N" none, "M" main, "S" sub.
    std::string m_groupType = "N";
    std::string m_groupName;
    int m_groupSize = 0;
    std::string m_groupMainIp, m_groupMainMac;
    std::vector<std::string> m_groupSubs; // the subs' addresses, on the main
    std::string m_channelType; // its place in a stereo or surround group ("fl", "c", ...), else ""
    std::vector<DemoSpeaker *> m_peers;
    // Equaliser.
    int m_eqPreset = 0;
    std::string m_eqPresetName = "Normal";
    std::array<int, 7> m_eqLevels{};
    std::map<int, std::string> m_eqCustom; // custom presets by index
    int m_bass = 0, m_treble = 0, m_balance = 0;
    bool m_drc = false;
    // Sleep timer and alarms.
    std::string m_sleepOption = "off";
    long m_sleepSeconds = 0;
    std::map<int, Alarm> m_alarms;
    // Answers due later, by when they are due.
    std::mutex m_laterMutex;
    std::condition_variable m_laterChanged;
    std::multimap<std::chrono::steady_clock::time_point, std::string> m_later;
    bool m_stopping = false;
    std::thread m_laterThread;
};

} // namespace qm::test
