/*
 * Checks an address, then hands it to the first opener present: the test opener that returns a
 * result, the plain test opener, or the desktop's. The check comes first, so a refused address
 * never reaches a test opener either.
 */
#include "ui/platform/UrlOpener.h"

#include "platform/Log.h"

#include <QDesktopServices>

namespace qm::ui {

namespace {

std::function<void(const QUrl &)> &testOpener()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}

std::function<bool(const QUrl &)> &testResultOpener()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

} // namespace

bool isOpenableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool openUrl(const QUrl &url)
{
    if (!isOpenableUrl(url)) {
        // The display form leaves out a password, and 200 characters bound the log line.
        log(QStringLiteral("Refused to open address: %1").arg(url.toDisplayString().left(200)));
        return false;
    }
    if (testResultOpener())
        return testResultOpener()(url);
    if (testOpener()) {
        testOpener()(url);
        // The plain opener returns nothing, so the call counts as opened.
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void setUrlOpenerForTesting(std::function<void(const QUrl &)> opener)
{
    testOpener() = std::move(opener);
}

void setUrlOpenerResultForTesting(std::function<bool(const QUrl &)> opener)
{
    testResultOpener() = std::move(opener);
}

} // namespace qm::ui
