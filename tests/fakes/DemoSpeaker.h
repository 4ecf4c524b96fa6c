#pragma once
// A whole stand-in speaker on one address: its UPnP side (found by a search for the receiver
// type of the default settings), its command channel on 55001, answers to the queries a newly
// connected speaker gets, and a little state (name, volume, mute, input) that its Set commands
// change. It offers TuneIn, Amazon, Tidal, Deezer, 7digital, Spotify and Rhapsody signed in (Amazon,
// Tidal, Deezer and Rhapsody with their tabs, lists and folders, Amazon's albums and artists in
// alphabetic sections and its searches, Deezer's What's Hot in sections; 7digital's Your Music with
// an empty playlists list) and SiriusXM and Napster signed out. Run it inside the private namespace with its veth pair only (it multicasts).

#include "fakes/FakeSpeaker.h"
#include "fakes/FakeUpnpSpeaker.h"

#include <functional>
#include <mutex>
#include <string>

namespace qm::test {

class DemoSpeaker {
public:
    struct Options {
        std::string address = "10.77.0.3";
        std::string name = "Kitchen";
        std::string model = "QMSPKR_1000";
        std::string uuid = "demo-1";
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

    FakeSpeaker &channel() { return m_channel; }
    int volume() const;
    bool mute() const;

private:
    std::vector<std::string> answer(const FakeSpeaker::Request &request);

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
    int m_stationsMenu = 0; // the selected sub-menu of Qobuz, Wisp Music, Pandora, MelOn or iHeartRadio
    int m_sevenDigitalMenu = 0; // 7digital's selected sub-menu
    int m_rhapsodyMenu = 0; // Rhapsody's selected sub-menu
    int m_amazonMenu = 1;   // Amazon's selected sub-menu (Albums)
};

} // namespace qm::test
