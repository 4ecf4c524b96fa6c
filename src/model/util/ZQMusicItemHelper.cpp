/*
 * Maps speaker texts to numeric codes and converts between times and their display texts. Each
 * function works from its argument alone, except the time stamp, which reads the system clock.
 */
#include "model/util/ZQMusicItemHelper.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

int32_t ZQMusicItemHelper::playbackStatusFromString(const QString &text)
{
    if (text == QLatin1String("stop"))
        return 3;
    if (text == QLatin1String("resume"))
        return 1;
    if (text == QLatin1String("disable"))
        return 4;
    if (text == QLatin1String("pause"))
        return 2;
    // A missing status counts as stopped, while an unknown one gives 0.
    if (text.isEmpty())
        return 3;
    return 0;
}

int32_t ZQMusicItemHelper::shuffleModeFromString(const QString &text)
{
    return text == QLatin1String("on") || text == QLatin1String("1") ? 1 : 0;
}

int32_t ZQMusicItemHelper::repeatModeFromString(const QString &text)
{
    if (text == QLatin1String("0") || text == QLatin1String("off"))
        return 0;
    if (text == QLatin1String("1") || text == QLatin1String("all"))
        return 1;
    if (text == QLatin1String("random"))
        return 3;
    // Empty text ends up here too, so it gives 2 and not the "off" code.
    return 2;
}

int32_t ZQMusicItemHelper::streamTypeFromString(const QString &text)
{
    return text == QLatin1String("station") ? 1 : 0;
}

double ZQMusicItemHelper::timeIntervalFromString(const QString &text)
{
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    // "01:02:03" gives 3723. Hours stop at 23, so "24:00:00" gives 0, the same as midnight.
    if (!time.isValid())
        return 0;
    return time.hour() * 3600.0 + time.minute() * 60.0 + time.second();
}

QString ZQMusicItemHelper::stringFromTimeInterval(double seconds)
{
    constexpr double kDay = 86400;
    // Not a number or infinite: no time to show, so midnight rather than an undefined conversion.
    double whole = std::isfinite(seconds) ? std::fmod(std::trunc(seconds), kDay) : 0;
    // The remainder keeps the sign of its input, so negative times are moved up a day: -1.5
    // becomes -1, then 86399, shown as "23:59:59". The value now lies within one day and fits an
    // int.
    if (whole < 0)
        whole += kDay;
    return QTime(0, 0).addSecs(static_cast<int>(whole)).toString(QStringLiteral("HH:mm:ss"));
}

QString ZQMusicItemHelper::stringValueFromDate(double secondsSince1970)
{
    // Clamping cannot repair a NaN, so it is turned away here along with the infinities.
    if (!std::isfinite(secondsSince1970))
        return QStringLiteral("");
    // Far beyond any calendar year: clamped so the conversion to milliseconds stays defined.
    const double ms = std::clamp(secondsSince1970 * 1000, -1e17, 1e17);
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(std::llround(ms), Qt::LocalTime);
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

QString ZQMusicItemHelper::getCurrentTimeStamp()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Rounds to the nearest second, so 1500 ms gives "2" and the stamp can run up to half a second
    // ahead.
    return QString::number(static_cast<long long>(std::llround(ms / 1000.0)));
}
