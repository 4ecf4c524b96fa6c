#pragma once
// The stack's only network loop: one persistent job watches the HTTP listening socket, the SSDP
// sockets and a stop descriptor, hands each connection to a request job and each readable SSDP
// socket to the SSDP reader.

#include "upnp/api/UpnpWebConfig.h"
#include "upnp/genlib/Sock.h"
#include "upnp/http/HttpParser.h"

#include <atomic>
#include <sys/select.h>

typedef struct {
    int miniServerSock4;
    int miniServerSock6;
    // Read end of the stop pipe: only this process can write to it.
    int miniServerStopSock;
    int ssdpSock4;
    int ssdpSock6;
    int ssdpSock6UlaGua;
    unsigned short stopPort;
    unsigned short miniServerPort4;
    unsigned short miniServerPort6;
    int ssdpReqSock4;
    int ssdpReqSock6;
    int miniServerStopWrite; // write end of the stop pipe
} MiniServerSockArray;

typedef void (*MiniServerCallback)(HttpParser *parser, HttpMessage *request, SocketInfo *info);

#define MSERV_IDLE 0
#define MSERV_RUNNING 1
#define MSERV_STOPPING 2
// Written by the loop's thread, read by the starting and stopping thread.
extern std::atomic<int> gMServState;

void SetHTTPGetCallback(MiniServerCallback callback);
void SetSoapCallback(MiniServerCallback callback);
void SetGenaCallback(MiniServerCallback callback);
void SetRACallback(void *callback);
void SetExportCallback(UpnpExportCallback callback);

// Ports below this are replaced by the default port.
#define MINISERVER_MIN_PORT 49150
#define MINISERVER_DEFAULT_PORT 50308

int StartMiniServer(unsigned short *listen_port4, unsigned short *listen_port6);
int StopMiniServer(void);
int get_port(int sockfd, unsigned short *port);
void ssdp_read(int rsock, fd_set *set);

typedef struct {
    int connfd;
    struct sockaddr_storage foreign_sockaddr;
} mserv_request_t;
void *handle_request(void *args);
void free_handle_request_arg(void *args);
