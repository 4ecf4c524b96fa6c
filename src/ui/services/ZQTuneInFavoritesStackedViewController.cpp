/*
 * Shows a radio service's favourites on a single page and removes the ticked ones after a
 * confirmation. Selecting the tab leads to updateContentFromSpeaker, which builds the view if
 * needed, passes the speaker to the page and sends the list request. A Delete click passes the
 * ticked items to the alert, and its second button passes the same items to deletePresets. The
 * iHeartRadio class keeps this flow and swaps the page, the title and the list request through two
 * virtual methods and a protected field.
 */
#include "ui/services/ZQTuneInFavoritesStackedViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Resources.h"
#include "ui/platform/Images.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QMessageBox>
#include <QPixmap>
#include <QStringList>

ZQTuneInFavoritesStackedViewController::ZQTuneInFavoritesStackedViewController(QObject *parent)
    : ZQStackedViewController(parent)
{
    setClassName(QStringLiteral("ZQTuneInFavoritesStackedViewController"));
    m_title = qm::localized("Following");
}

std::shared_ptr<ZQTuneInFavoritesItemViewController> ZQTuneInFavoritesStackedViewController::makeFavoritesPage() const
{
    // Called from loadView and not from the constructor, so that the override of a derived class
    // is reached; during base construction the virtual call would still end here.
    return std::make_shared<ZQTuneInFavoritesItemViewController>();
}

void ZQTuneInFavoritesStackedViewController::loadView()
{
    // The base goes first: the next line uses view() without a null check.
    ZQStackedViewController::loadView();
    view()->setWindowTitle(title());
    m_favoritesItemViewController = makeFavoritesPage();
    pushItemViewController(m_favoritesItemViewController);
}

ZQControlPanelViewController::Buttons ZQTuneInFavoritesStackedViewController::controlPanelButtons() const
{
    return ZQControlPanelViewController::Delete;
}

void ZQTuneInFavoritesStackedViewController::didSelectItemViewController()
{
    updateContentFromSpeaker(selectedSpeaker());
}

void ZQTuneInFavoritesStackedViewController::requestLists()
{
    if (auto browsing = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source()))
        browsing->getPresetListFromIndex(0, 0);
}

void ZQTuneInFavoritesStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The page is made in loadView, so at the first selection m_favoritesItemViewController is
    // still null until this call; without it the speaker would not reach the page.
    loadViewIfNeeded();
    if (m_favoritesItemViewController)
        m_favoritesItemViewController->updateContentFromSpeaker(speaker);
    requestLists();
    updateControlPanel();
}

void ZQTuneInFavoritesStackedViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    updateControlPanel();
    ZQStackedViewController::didReceiveMusicList(speaker);
}

unsigned ZQTuneInFavoritesStackedViewController::deleteButtonState()
{
    Page top = topViewController();
    // 0 when the top page has at least one ticked item, 1 when nothing is ticked or the stack has
    // no page.
    return top && !top->selectedItems().isEmpty() ? 0 : 1;
}

void ZQTuneInFavoritesStackedViewController::didClickDelete()
{
    if (Page top = topViewController())
        showDeleteAlertWithItems(top->selectedItems());
}

void ZQTuneInFavoritesStackedViewController::showDeleteAlertWithItems(const ZQMusicItemList &items)
{
    if (items.isEmpty())
        return;
    QWidget *window = view() ? view()->window() : nullptr;
    auto *alert = new QMessageBox(window);
    // One question per click: answered, it goes (it would stay, hidden, in the main window).
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Station titles and descriptions come from the service: shown as they are, never as markup.
    alert->setTextFormat(Qt::PlainText);
    QStringList titles;
    // A null entry adds an empty title, so the lines still match the items: "A", null, "B" gives
    // "A", a blank line, then "B".
    for (const auto &item : items)
        titles << (item ? item->title() : QString());
    alert->setText(qm::localized("Remove stations from favorites?") + QStringLiteral("\n\n") + titles.join(u'\n'));
    // True for exactly one non-null item, which makes the front() dereferences below valid. With
    // two or more items the alert has no description and takes the service icon.
    const bool one = items.size() == 1 && items.front();
    alert->setInformativeText(one ? items.front()->artist() : QString());
    QImage icon = one ? items.front()->albumThumbnail() : QImage();
    if (icon.isNull())
        icon = qm::ui::imageNamed(QStringLiteral("tunein_icon"));
    // Empty when the station's own thumbnail is shown, otherwise the name of the fallback image,
    // even if that image could not be loaded.
    alert->setProperty("iconName", one && !items.front()->albumThumbnail().isNull() ? QString() : QStringLiteral("tunein_icon"));
    // Fits the image into 64 by 64 without distortion: 128 by 96 becomes 64 by 48.
    if (!icon.isNull())
        alert->setIconPixmap(QPixmap::fromImage(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The order of the two buttons carries meaning: Cancel is the first return code and Delete the
    // first plus one, which the callback below tests. Swapping them would make Cancel delete.
    TQVSheetManager::addAlertButton(alert, qm::localized("COM_SID_CANCEL"));
    TQVSheetManager::addAlertButton(alert, qm::localized("COM_SID_DELETE"));
    m_lastAlert = alert;
    // The answer can come after this controller is gone, hence the weak pointer. The item list is
    // captured by value, so the answer applies to the items the question named, even if the ticks
    // have changed since.
    QPointer<ZQTuneInFavoritesStackedViewController> self(this);
    TQVSheetManager::beginAlertSheet(alert, window, [self, items](qint64 code) {
        if (self && code == TQVSheetManager::kFirstButtonReturn + 1)
            self->deletePresets(items);
    });
}

void ZQTuneInFavoritesStackedViewController::deletePresets(const ZQMusicItemList &items)
{
    // Without a browsing source, or with one of another type, the cast gives null and the method
    // ends before a loader is put up that no answer would remove.
    auto browsing = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source());
    if (items.isEmpty() || !browsing)
        return;
    if (items.size() == 1)
        browsing->removePreset(items.front());
    else
        browsing->removePresetList(items);
    ZQLoaderView::showLoaderOnView(view());
    // The ticks are dropped before the bar is refreshed, because deleteButtonState reads the
    // selection.
    if (m_favoritesItemViewController)
        m_favoritesItemViewController->removeItemsSelection();
    updateControlPanel();
}

// ---- iHeartRadio

ZQiHeartRadioFavoritesStackedViewController::ZQiHeartRadioFavoritesStackedViewController(QObject *parent)
    : ZQTuneInFavoritesStackedViewController(parent)
{
    // Runs after the base constructor, so this class name and title replace the ones set there.
    setClassName(QStringLiteral("ZQiHeartRadioFavoritesStackedViewController"));
    m_title = qm::localized("COM_SID_FAVORITES");
}

std::shared_ptr<ZQTuneInFavoritesItemViewController> ZQiHeartRadioFavoritesStackedViewController::makeFavoritesPage() const
{
    return std::make_shared<ZQiHeartRadioFavoritesItemViewController>();
}

void ZQiHeartRadioFavoritesStackedViewController::requestLists()
{
    if (auto browsing = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source()))
        browsing->browseMainFromIndex(0, 0, QStringLiteral("0"));
}
