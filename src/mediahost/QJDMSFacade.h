/*
 * Describes the server as a set of pure virtual calls, so an implementation has to supply each of
 * them, a fake one included. The manager describes the server first (information, icons, folders,
 * content type), then starts it, and reads 0 as success from the calls whose result it checks.
 */
#pragma once
// The facade calls the media-server manager makes, behind an interface so that the manager can be
// driven against a fake server. The standard one forwards to ZELTA_MAC_DMS_Lib's shared instance.

#include "mediahost/MacDMSDelegate.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class QJDMSFacade
{
public:
    // Virtual, so that deleting an implementation through this type runs its own destructor.
    virtual ~QJDMSFacade() = default;
    // The process's one real facade.
    static std::shared_ptr<QJDMSFacade> standard();

    virtual void setLogOnOff(bool on) = 0;
    virtual void setDelegate(const std::weak_ptr<MacDMSDelegate> &delegate) = 0;
    // The manager takes -1 here as a server that is not running and resets its own status.
    virtual int current_status() const = 0;
    // The manager reads 1 as running and 0 as stopped.
    virtual int ZLT_DMS_GetCurrentStatus() = 0;
    virtual QString ZLT_DMS_generateUUID() = 0;
    virtual int ZLT_DMS_SetInfo(const QString &name, const QString &manufacture, const QString &manufactureUrl,
                                const QString &modelName, const QString &modelDesc, const QString &modelNum,
                                const QString &modelUrl, const QString &serialNum, const QString &uuid) = 0;
    virtual int ZLT_DMS_AddDeviceIcon(const QString &iconFolder) = 0;
    virtual int ZLT_DMS_SetMediaPathList(const QList<QUrl> &folders) = 0;
    virtual QList<QUrl> ZLT_DMS_GetMediaPath() const = 0;
    virtual int ZLT_DMS_SetRegisterContentType(int type) = 0;
    // The manager passes 1 to make the library anew and 2 to use the stored one.
    virtual int ZLT_DMS_Start(int mode) = 0;
    virtual int ZLT_DMS_Stop() = 0;
    virtual QString ZLT_DMS_getUDN() const = 0;
    virtual int ZLT_DMS_RefreshContents() = 0;
    virtual int ZLT_DMS_AddDeviceAllowed(const QString &ip, const QString &agent, int isAllow) = 0;
    virtual int ZLT_DMS_UpdateDeviceAllowed(const QString &ip, const QString &agent, int isAllow) = 0;
    virtual int ZLT_DMS_RemoveDeviceAllowed(const QString &ip, const QString &agent) = 0;
    virtual void ZLT_DMS_SetAccessAllDevice(int flag) = 0;
    virtual int ZLT_DMS_SendAlive() = 0;
    virtual int ZLT_DMS_SendAliveMac(const QString &hwAddress) = 0;
};
