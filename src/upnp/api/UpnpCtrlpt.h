#pragma once
// The stack's control-point half: one client handle, SSDP searches (once or periodically),
// GENA subscriptions, SOAP actions and variable queries (each synchronous or queued as a job
// whose result reaches the given callback), and thin HTTP client calls.
//
// Unlike the calls they are modelled on, the queued calls report when nothing was queued: a
// search that sent nothing and an unsubscription that was refused answer with the error.

#include "upnp/api/UpnpApi.h"

#include <cstdint>
#include <ixml.h>

// Operations of a queued job.
typedef enum {
    CLIENT_SUBSCRIBE = 0,
    CLIENT_UNSUBSCRIBE = 1,
    CLIENT_ACTION = 4,
    CLIENT_GET_VAR = 5,
    CLIENT_RENEW = 9,
} UpnpClientOperation;

typedef struct {
    int operation; // UpnpClientOperation
    int handle;
    int timeout; // seconds
    char varName[NAME_SIZE];
    char serviceType[NAME_SIZE];
    char url[NAME_SIZE]; // publisher or control URL
    char sid[44];
    void *cookie;
    UpnpEventCallback callback;
    IXML_Document *header; // owned by the job
    IXML_Document *action; // owned by the job
} ClientJob;

int UpnpRegisterClient(UpnpEventCallback Callback, const void *Cookie, UpnpClient_Handle *Hnd);
int UpnpUnRegisterClient(UpnpClient_Handle Hnd);

// An MX of 0 or less searches with MX 5. 0 when the search went out; otherwise its error.
int UpnpSearchAsync(UpnpClient_Handle Hnd, int Mx, const char *Target, const void *Cookie);
// Searches every target MX + 2 seconds from now and then every MX + 2 seconds, replacing a
// periodic search already running. reserved is kept without effect. 0 or the timer's code.
int UpnpSearchPeriodic(UpnpClient_Handle Hnd, int Mx, int reserved, int count, const char **targets,
                       const void *Cookie);
// Stops the periodic search; harmless when none runs.
void UpnpCancleSearchPeriodic(void);

int UpnpSubscribe(UpnpClient_Handle Hnd, const char *PublisherUrl, int *TimeOut, char SubsId[44]);
int UpnpRenewSubscription(UpnpClient_Handle Hnd, int *TimeOut, const char *SubsId);
int UpnpUnSubscribe(UpnpClient_Handle Hnd, const char *SubsId);
int UpnpSubscribeAsync(UpnpClient_Handle Hnd, const char *PublisherUrl, int TimeOut, UpnpEventCallback Fun,
                       const void *Cookie);
int UpnpRenewSubscriptionAsync(UpnpClient_Handle Hnd, int TimeOut, const char *SubsId, UpnpEventCallback Fun,
                               const void *Cookie);
int UpnpUnSubscribeAsync(UpnpClient_Handle Hnd, const char *SubsId, UpnpEventCallback Fun, const void *Cookie);

// DevUDN is not used; the response (caller frees) in *RespNode.
int UpnpSendAction(UpnpClient_Handle Hnd, const char *ActionURL, const char *ServiceType, const char *DevUDN,
                   IXML_Document *Action, IXML_Document **RespNode);
int UpnpSendActionEx(UpnpClient_Handle Hnd, const char *ActionURL, const char *ServiceType, const char *DevUDN,
                     IXML_Document *Header, IXML_Document *Action, IXML_Document **RespNode);
// The job works on its own copies of the documents. DevUDN must be null.
int UpnpSendActionAsync(UpnpClient_Handle Hnd, const char *ActionURL, const char *ServiceType, const char *DevUDN,
                        IXML_Document *Action, UpnpEventCallback Fun, const void *Cookie);
int UpnpSendActionExAsync(UpnpClient_Handle Hnd, const char *ActionURL, const char *ServiceType,
                          const char *DevUDN, IXML_Document *Header, IXML_Document *Action, UpnpEventCallback Fun,
                          const void *Cookie);
// The value (caller frees) in *StVarVal.
int UpnpGetServiceVarStatus(UpnpClient_Handle Hnd, const char *ActionURL, const char *VarName, char **StVarVal);
int UpnpGetServiceVarStatusAsync(UpnpClient_Handle Hnd, const char *ActionURL, const char *VarName,
                                 UpnpEventCallback Fun, const void *Cookie);

// The body of every queued job: runs the operation, calls back and frees the job.
void *UpnpThreadDistribution(void *job);

// HTTP client calls, handed on to the transfer functions unchanged.
int UpnpOpenHttpPost(const char *url, void **handle, const char *contentType, int64_t contentLength, int timeout,
                     const char *extraLine, const char *protocolInfo, int64_t bodyLength);
int UpnpWriteHttpPost(void *handle, const char *buf, size_t *size, int timeout);
int UpnpCloseHttpPost(void *handle, int *httpStatus, int timeout);
int UpnpOpenHttpGet(const char *url, void **handle, char **contentType, int64_t *contentLength, int *httpStatus,
                    int timeout);
int UpnpOpenHttpGet2(const char *url, const char *protocolInfo, void **handle, char **contentType,
                     int64_t *contentLength, int *httpStatus, int timeout);
int UpnpOpenHttpGetProxy(const char *url, const char *proxy, void **handle, char **contentType,
                         int64_t *contentLength, int *httpStatus, int timeout);
int UpnpOpenHttpGetEx(const char *url, void **handle, char **contentType, int64_t *contentLength, int *httpStatus,
                      int lowRange, int highRange, int timeout);
int UpnpReadHttpGet(void *handle, char *buf, size_t *size, int timeout);
int UpnpReadHttpGet_Ex(void *handle, char *buf, size_t *size, int timeout);
int UpnpHttpGetProgress(void *handle, int64_t *length, int64_t *total);
int UpnpCancelHttpGet(void *handle);
int UpnpCloseHttpGet(void *handle);
