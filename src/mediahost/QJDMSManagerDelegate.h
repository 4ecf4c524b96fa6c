#pragma once
// What the media-server manager tells the settings window, the settings main page and the view
// that shows the refresh indicator and owns the add-folder button.

#include <QString>
#include <QVariantMap>

inline constexpr QLatin1String kDMSErrorMessageText{"kDMSErrorMessageText"};
inline constexpr QLatin1String kDMSErrorInformativeText{"kDMSErrorInformativeText"};
inline constexpr QLatin1String kDMSUpdateLink{"kDMSUpdateLink"};
// How many files of one scan the error stands for.
inline constexpr QLatin1String kDMSErrorCount{"kDMSErrorCount"};
inline constexpr QLatin1String kDMSAlertMessageStyle{"kDMSAlertMessageStyle"};
inline constexpr QLatin1String kQJDMSErrorDomain{"com.velmora.Quillmesh.DMSSettings"};

// An error of the settings module: a facade result code with its text, or an alert (code 1).
struct QJDMSError
{
    QString domain = kQJDMSErrorDomain;
    int code = 0;
    QVariantMap userInfo;
    QString localizedDescription() const { return userInfo.value(QStringLiteral("NSLocalizedDescription")).toString(); }
};

class QJDMSManagerDelegate
{
public:
    virtual ~QJDMSManagerDelegate() = default;
    virtual void mediaLibraryStartUpdating() = 0;
    virtual void mediaLibraryUpdated() = 0;
    virtual void errorHappened(const QJDMSError &error) = 0;
    virtual void showAlertWithError(const QJDMSError &error) = 0;
    virtual void mediaLibraryStarted() = 0;
    virtual void showLoadingIndicatorScheduleTimer(bool timerFlag, float interval) = 0;
    virtual void hideLoadingIndicator() = 0;
};

class DMSUILoaderDelegate
{
public:
    virtual ~DMSUILoaderDelegate() = default;
    virtual void showLoader() = 0;
    virtual void hideLoader() = 0;
    virtual void changeAddFolderButtonStatus(bool enabled) = 0;
};

class DMSUIUpdateDelegate
{
public:
    virtual ~DMSUIUpdateDelegate() = default;
};
