#pragma once
// The description download (one HTTP/1.0 GET read into a bounded buffer) and the text utilities
// that the control point's HTTP and SSDP code shares. Texts handed out are malloc'd; the caller frees.

#include "remote/discovery/UpnpSocket.h"

#include <cstddef>
#include <cstdint>

namespace qm::discovery {

inline constexpr int32_t UPNP_XML_DOC_MAX = 51200;  // an answer must stay below this many bytes
inline constexpr int32_t UPNP_MAX_PATH = 1024;       // longest path of a location
inline constexpr int32_t UPNP_LINE_MAX = 1024;       // line buffer of UPnP_ExtractLine
inline constexpr const char *UPNP_DEFAULT_USER_AGENT = "PROTOTYPE/1.0";

// 1 with the document (from "<?xml" on) in *doc, or -1. `localAddr` (16 bytes) or null receives
// this computer's address of the connection.
int UPnPDownloadXmlDoc2(const char *userAgent, const char *location, char **doc, char *localAddr,
                        upnp_can_continue_fn test, int arg);
int UPnPDownloadXmlDoc(const char *userAgent, const char *location, char **doc, char *localAddr);

// The port, or -1. `addr` gets the dotted address (16 bytes), `path` (1025 bytes, or null) the path.
int ParseControlURL(const char *url, char *addr, char *path);

int UPnP_get_nextline_index(char *buffer, int end, int start);
int UPnP_ExtractLine(const char *text, char *line);
int bReceivedAllWithContentLength(const char *answer, int received);

char *upnpEscapeXml(const char *text);
char *upnpUnescapeXml(const char *text);
char *UPnP_DateTime();
char *UPnP_strdup(const char *text);
int UPnP_itoa_len(int n);
int UPnP_HexChar2DecInt(char c);
int UPnP_Power(int a, int n);
// 1 with a new buffer of at most 6 bytes and its count, or -1.
int UPnP_MacStrToHexs(const char *text, uint8_t **bytes, int *count);

// Sends the hardware address as one datagram to the broadcast address, port 32767; 1, or -1.
int SendWOLMessage(const char *mac);
int UPnPReadXmlDoc(const char *path, char **text);
int UPnPWriteXmlDoc(const char *path, const char *data, size_t length);

} // namespace qm::discovery
