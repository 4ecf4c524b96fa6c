/*
 * Turns a speaker request into canned XML. standInAnswer compares the request's name with a chain
 * of known queries, picks the payload and has answerOf wrap it in the envelope; the vector it
 * returns holds one document. Nothing is stored between calls, so an answer depends only on the
 * index and the request, and a request that sets a value does not change what a later query
 * reports.
 */
#pragma once
// What a stand-in speaker of the benchmarks answers: every query of a newly connected speaker gets
// the answer of its kind, the way a speaker sends it; stand-in i is named "Room <i>" and has a
// hardware address of its own.

#include "fakes/FakeSpeaker.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qm::bench {

// The strings go in unescaped, so response must already be well-formed XML. family makes both the
// opening and the closing tag, and an empty response still gives a complete document with result
// ok.
inline std::string answerOf(const std::string &family, const std::string &method, const std::string &response)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + family + "><method>" + method +
           "</method><version>1.0</version><speakerip></speakerip><user_identifier></user_identifier>"
           "<response result=\"ok\">" + response + "</response></" + family + ">";
}

inline std::vector<std::string> standInAnswer(int i, const qm::test::FakeSpeaker::Request &request)
{
    // Anything that does not start with CPM is answered as UIC, including a text shorter than
    // three characters.
    const std::string family = request.text.substr(0, 3) == "CPM" ? "CPM" : "UIC";
    const std::string &n = request.name;
    char mac[32];
    // The index fills the last two bytes, high byte first: 300 gives AA:00:00:00:01:2C. Each byte
    // keeps two digits up to index 65535.
    snprintf(mac, sizeof mac, "AA:00:00:00:%02X:%02X", i / 256, i % 256);
    if (n == "GetMainInfo")
        return {answerOf(family, "MainInfo", std::string("<party>off</party><groupmode>aasync</groupmode><spkmacaddr>") +
                                                 mac + "</spkmacaddr><grouptype>N</grouptype>")};
    if (n == "GetSpkName")
        return {answerOf(family, "SpkName", "<spkname>Room " + std::to_string(i) + "</spkname>")};
    // The answer's method need not be the query's name without Get: GetVolume is answered by
    // VolumeLevel and GetMute by MuteStatus, so the fallback at the end could not serve them.
    if (n == "GetVolume")
        return {answerOf(family, "VolumeLevel", "<volume>12</volume>")};
    if (n == "GetMute")
        return {answerOf(family, "MuteStatus", "<mute>off</mute>")};
    if (n == "GetFunc")
        return {answerOf(family, "CurrentFunc", "<function>wifi</function><submode>dlna</submode>"
                                                "<connection>nofile</connection><devicename></devicename>")};
    if (n == "GetSoftwareVersion")
        return {answerOf(family, "SoftwareVersion", "<version>bench-1.0</version><displayversion>1.0</displayversion>")};
    if (n == "GetSpeakerBuyer")
        return {answerOf(family, "SpeakerBuyer", "<buyer>US</buyer>")};
    if (n == "GetSpeakerWifiRegion")
        return {answerOf(family, "SpeakerWifiRegion", "<wifiregion>US</wifiregion>")};
    // The total has to match the number of cp entries, here one.
    if (n == "GetCpList")
        return {answerOf(family, "CpList", "<listtotalcount>1</listtotalcount><cplist><cp><cpid>TuneIn</cpid>"
                                           "<signinstatus>1</signinstatus><cpname>TuneIn</cpname>"
                                           "<username></username></cp></cplist>")};
    if (n == "GetCpInfo")
        return {answerOf(family, "CpInfo", "<cpname>TuneIn</cpname><signinstatus>1</signinstatus>")};
    if (n == "GetCurrentRadioList")
        return {answerOf(family, "RadioList", "<cpname>TuneIn</cpname><listcount>0</listcount><menulist></menulist>")};
    if (n == "GetMusicInfo")
        return {answerOf(family, "MusicInfo", "<playbacktype>idle</playbacktype><title></title><artist></artist>"
                                              "<timelength>00:00:00</timelength><playindex>0</playindex>"
                                              "<pause>pause</pause>")};
    if (n == "GetRadioInfo")
        return {answerOf(family, "RadioInfo", "<cpname>TuneIn</cpname><playstatus>stop</playstatus>")};
    if (n == "GetAvSourceAll")
        return {answerOf(family, "AvSourceAll", "<listcount>0</listcount><avsourcelist></avsourcelist>")};
    // Dropping the first three letters lets one case serve both: GetEQMode is answered as EQMode,
    // GetCurrentEQMode as CurrentEQMode.
    if (n == "GetEQMode" || n == "GetCurrentEQMode")
        return {answerOf(family, n.substr(3), "<presetindex>0</presetindex><presetname>None</presetname>")};
    if (n == "Get7BandEQList")
        return {answerOf(family, "7BandEQList", "<listcount>1</listcount><presetlist><preset><presetindex>0"
                                                "</presetindex><presetname>None</presetname></preset></presetlist>")};
    if (n == "GetChVolMultich")
        return {answerOf(family, "ChVolMultich", "<channelvolume>0</channelvolume>")};
    if (n == "GetDmsList")
        return {answerOf(family, "DmsList", "<listtotalcount>0</listtotalcount><dmslist></dmslist>")};
    // Any other request gets an empty ok response. rfind from position 0 matches only a leading
    // Get, so a name such as SetVolume is returned whole.
    return {answerOf(family, n.rfind("Get", 0) == 0 ? n.substr(3) : n, "")};
}

} // namespace qm::bench
