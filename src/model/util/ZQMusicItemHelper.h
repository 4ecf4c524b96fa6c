#pragma once
// Turns the speaker's playback, shuffle, repeat and stream-type texts into the codes the music
// items store, and formats times for display. Stateless.

#include <QString>

#include <cstdint>

class ZQMusicItemHelper
{
public:
    // "stop" and "" 3, "resume" 1, "disable" 4, "pause" 2, anything else 0 (exact, case included).
    static int32_t playbackStatusFromString(const QString &text);
    // 1 for "on" or "1", else 0.
    static int32_t shuffleModeFromString(const QString &text);
    // "0"/"off" 0, "1"/"all" 1, "random" 3, anything else 2 (repeat one).
    static int32_t repeatModeFromString(const QString &text);
    // 1 for "station", else 0.
    static int32_t streamTypeFromString(const QString &text);

    // Seconds of an "HH:mm:ss" time of day; 0 for a text that is no such time.
    static double timeIntervalFromString(const QString &text);
    // The time of day that many whole seconds after midnight, "HH:mm:ss"; a day or more wraps.
    static QString stringFromTimeInterval(double seconds);
    // The local date of an instant given in seconds since 1970, "yyyy/MM/dd".
    static QString stringValueFromDate(double secondsSince1970);
    // The current time in whole seconds since 1970, as decimal text.
    static QString getCurrentTimeStamp();
};
