#pragma once
// The rows of the services' list and search pages: one builder per service turns one "menuitem"
// into one music item (a playable track or station, a container to open, a text row), with the
// service's own texts, codes and flags. A kind code a builder does not know still gives a row,
// with title and content id only.

#include "model/requests/cpm/ZQCPMListPage.h"

namespace ZQCPMItemBuilders {

// List pages.
std::shared_ptr<ZQMusicItem> tuneInList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> iHeartRadioList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> eightTracksList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> jukeList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> napsterList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> siriusXMList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> deezerList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> tidalHiFiList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> melOnList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> rdioList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> qobuzList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> wispMusicList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> sevenDigitalList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> bugsMusicList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> pandoraList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> rhapsodyList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> amazonList(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> murfieList(const qm::XmlElement &item, const QString &serviceName);

// Search pages.
std::shared_ptr<ZQMusicItem> tuneInSearch(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> eightTracksSearch(const qm::XmlElement &item, const QString &serviceName); // and 7digital
std::shared_ptr<ZQMusicItem> iHeartRadioSearch(const qm::XmlElement &item, const QString &serviceName); // and its group
std::shared_ptr<ZQMusicItem> rdioSearch(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> bugsMusicSearch(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> qobuzSearch(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> pandoraSearch(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> rhapsodySearch(const qm::XmlElement &item, const QString &serviceName);
std::shared_ptr<ZQMusicItem> amazonSearch(const qm::XmlElement &item, const QString &serviceName); // and Murfie

} // namespace ZQCPMItemBuilders
