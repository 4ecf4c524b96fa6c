/*
 * Passes each call of the manager's interface straight to the shared server library object and
 * returns its result unchanged. The class holds no state of its own beyond a reference to that
 * object, so whatever is set through one holder of the facade is seen by all others.
 */
#include "mediahost/QJDMSFacade.h"

#include "mediahost/QJDMSManager.h"
#include "mediahost/ZELTA_MAC_DMS_Lib.h"

// The manager compares results with its own constants while the library has its own set. If one
// side's numbers change, the build stops here, before a full disk could be taken for an unknown
// error.
static_assert(kQJDMSDiskFullError == ZLT_HTTP_ERR_DISK_FULL && kQJDMSWriteFailedError == ZLT_HTTP_ERR_WRITE_FAILED,
              "the manager reads the facade's write failures by their codes");

namespace {

// Kept in the unnamed namespace, so other code can reach it only through QJDMSFacade::standard()
// and depends on the interface alone.
class StandardFacade final : public QJDMSFacade
{
public:
    // Bound when the facade is made, which is at the first call of standard(). The reference owns
    // nothing: the library object has to outlive the facade.
    ZELTA_MAC_DMS_Lib &lib = ZELTA_MAC_DMS_Lib::sharedInstance();

    void setLogOnOff(bool on) override { lib.setLogOnOff(on); }
    // The pointer is passed on as weak, so this layer does not keep the delegate alive.
    void setDelegate(const std::weak_ptr<MacDMSDelegate> &delegate) override { lib.setDelegate(delegate); }
    int current_status() const override { return lib.current_status(); }
    int ZLT_DMS_GetCurrentStatus() override { return lib.ZLT_DMS_GetCurrentStatus(); }
    QString ZLT_DMS_generateUUID() override { return lib.ZLT_DMS_generateUUID(); }
    int ZLT_DMS_SetInfo(const QString &name, const QString &manufacture, const QString &manufactureUrl,
                        const QString &modelName, const QString &modelDesc, const QString &modelNum,
                        const QString &modelUrl, const QString &serialNum, const QString &uuid) override
    {
        return lib.ZLT_DMS_SetInfo(name, manufacture, manufactureUrl, modelName, modelDesc, modelNum, modelUrl,
                                   serialNum, uuid);
    }
    int ZLT_DMS_AddDeviceIcon(const QString &iconFolder) override { return lib.ZLT_DMS_AddDeviceIcon(iconFolder); }
    int ZLT_DMS_SetMediaPathList(const QList<QUrl> &folders) override { return lib.ZLT_DMS_SetMediaPathList(folders); }
    QList<QUrl> ZLT_DMS_GetMediaPath() const override { return lib.ZLT_DMS_GetMediaPath(); }
    int ZLT_DMS_SetRegisterContentType(int type) override { return lib.ZLT_DMS_SetRegisterContentType(type); }
    int ZLT_DMS_Start(int mode) override { return lib.ZLT_DMS_Start(mode); }
    int ZLT_DMS_Stop() override { return lib.ZLT_DMS_Stop(); }
    QString ZLT_DMS_getUDN() const override { return lib.ZLT_DMS_getUDN(); }
    int ZLT_DMS_RefreshContents() override { return lib.ZLT_DMS_RefreshContents(); }
    int ZLT_DMS_AddDeviceAllowed(const QString &ip, const QString &agent, int isAllow) override
    {
        return lib.ZLT_DMS_AddDeviceAllowed(ip, agent, isAllow);
    }
    int ZLT_DMS_UpdateDeviceAllowed(const QString &ip, const QString &agent, int isAllow) override
    {
        return lib.ZLT_DMS_UpdateDeviceAllowed(ip, agent, isAllow);
    }
    int ZLT_DMS_RemoveDeviceAllowed(const QString &ip, const QString &agent) override
    {
        return lib.ZLT_DMS_RemoveDeviceAllowed(ip, agent);
    }
    void ZLT_DMS_SetAccessAllDevice(int flag) override { lib.ZLT_DMS_SetAccessAllDevice(flag); }
    int ZLT_DMS_SendAlive() override { return lib.ZLT_DMS_SendAlive(); }
    int ZLT_DMS_SendAliveMac(const QString &hwAddress) override { return lib.ZLT_DMS_SendAliveMac(hwAddress); }
};

} // namespace

std::shared_ptr<QJDMSFacade> QJDMSFacade::standard()
{
    // A local static is made once even when several threads arrive together, and every caller
    // shares that object.
    static const std::shared_ptr<QJDMSFacade> facade = std::make_shared<StandardFacade>();
    return facade;
}
