#pragma once
// The service description documents (SCPDs) of the media server and of the services it
// declares but does not serve.

enum {
    SCPD_KIND_INBOUND_CONNECTION_CONFIG = 2,
    SCPD_KIND_RADA_CONFIG = 3,
    SCPD_KIND_RATA_CONFIG = 4,
    SCPD_KIND_RADA_SYNC = 5,
    SCPD_KIND_CONNECTION_MANAGER = 6,
    SCPD_KIND_CONTENT_DIRECTORY = 7,
    SCPD_KIND_X_MS_MEDIA_RECEIVER_REGISTRAR = 8,
};

// Published as "/DLNA/cdsdescription.xml" and "/DLNA/cmsdescription.xml".
extern const char *const UpnpService_ContentDirectoryDescription;
extern const char *const UpnpService_ConnectionManagerDescription;
extern const char *const UpnpService_MediaReceiverRegistrarDescription;
extern const char *const UpnpService_InboundConnectionConfigDescription;
extern const char *const UpnpService_RADAConfigDescription;
extern const char *const UpnpService_RATAConfigDescription;
extern const char *const UpnpService_RADASyncDescription;

// The SCPD text of kinds 2..8 (static), else null.
const char *GetDescriptionXmlByType(int kind);
