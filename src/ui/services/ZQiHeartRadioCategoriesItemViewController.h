#pragma once
// The iHeartRadio category page of the Discover tab: lists of stations, create-station entries
// and other categories. Playlists ("7"), artists and stations show the image cell with the item's
// picture, albums the described cell with their artist and the delivered picture only,
// create-station entries ("5") the item image cell with the picture, genres the plain category
// cell, anything else the plain item cell. Its menu's "COM_SID_PLAY" plays the selected row (a
// create-station entry asks the speaker to create the station). Rows take the table's height.
// Main thread only.

#include "ui/services/ZQServiceListItemViewController.h"

class ZQiHeartRadioCategoriesItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQiHeartRadioCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    std::optional<double> fixedRowHeight() const override { return std::nullopt; }
    QString menuKey() const override { return QStringLiteral("COM_SID_PLAY"); }
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;

    static ZQServiceRow row(const ZQMusicItem &item);
};
