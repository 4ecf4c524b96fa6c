/*
 * Runs one search stack over a ZQCPMSource shared with the rest of the service. loadView puts a
 * results page from makeResultsPage into the stack and writes the placeholder into the search
 * field. didSearchWithText locks the field, covers the view and sends the query. The answer comes
 * back through didReceiveMusicList, which shows the content and unlocks the field. The query text
 * lives in the source, not here: the field is refilled from searchQueryText whenever the speaker
 * changes or a list arrives.
 */
#include "ui/services/ZQServiceSearchStackedViewController.h"

#include "model/sources/ZQCPMSource.h"
#include "platform/Resources.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQSearchField.h"

#include <QLineEdit>
#include <QPointer>

ZQServiceSearchStackedViewController::ZQServiceSearchStackedViewController(const QString &className,
                                                                           const QString &placeholderKey,
                                                                           QObject *parent)
    : ZQCPMStackedViewController(parent), m_placeholderKey(placeholderKey)
{
    setClassName(className);
    setTitle(qm::localized("Search"));
    setDelegate(this);
}

void ZQServiceSearchStackedViewController::loadView()
{
    auto page = makeResultsPage(QString(kZQContentTableView));
    if (page)
        page->setDelegate(this);
    setBrowserList(page);
    ZQCPMStackedViewController::loadView();
    if (ZQControlPanelViewController *panel = controlPanelViewController(); panel && panel->searchField()) {
        const QString placeholder = qm::localized(m_placeholderKey);
        panel->searchField()->setPlaceholderText(placeholder);
        panel->searchField()->setPlaceholder(placeholder);
    }
}

ZQControlPanelViewController::Buttons ZQServiceSearchStackedViewController::controlPanelButtons() const
{
    return ZQControlPanelViewController::Play | ZQControlPanelViewController::AddToPlaylist
           | ZQControlPanelViewController::AddToQueue | ZQControlPanelViewController::Search
           | ZQControlPanelViewController::Refresh;
}

QWidget *ZQServiceSearchStackedViewController::responderView() const
{
    // The panel is fetched through a non-const pointer because this override is const. With no
    // panel the answer is null, so callers have to test it.
    auto *self = const_cast<ZQServiceSearchStackedViewController *>(this);
    ZQControlPanelViewController *panel = self->controlPanelViewController();
    return panel ? panel->searchField() : nullptr;
}

void ZQServiceSearchStackedViewController::didSelectItemViewController()
{
    // The source is emptied before updateContentFromSpeaker runs, as that method copies the
    // source's query text into the field. In the other order the previous search would show again.
    if (auto cpm = cpmSource()) {
        cpm->setSearchQueryText(QString());
        cpm->setCurrentRadioList({});
    }
    updateContentFromSpeaker(selectedSpeaker());
}

void ZQServiceSearchStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    // The content stays hidden until didReceiveMusicList shows it, so results of an earlier search
    // are not seen beside a fresh field.
    contentView()->hide();
    if (ZQControlPanelViewController *panel = controlPanelViewController(); panel && panel->searchField()) {
        auto cpm = cpmSource();
        panel->searchField()->setText(cpm ? cpm->searchQueryText() : QString());
        panel->searchField()->setEnabled(true);
        panel->searchField()->setFocus(Qt::OtherFocusReason);
    }
}

void ZQServiceSearchStackedViewController::didSearchWithText(const QString &text)
{
    // Empty text returns before the field is disabled and before a loader goes up, since no
    // request is sent that could end either state.
    if (text.isEmpty()) {
        contentView()->hide();
        return;
    }
    ZQControlPanelViewController *panel = controlPanelViewController();
    // The loader's callback can run after the panel is gone; the QPointer then reads null and the
    // callback does nothing.
    QPointer<QLineEdit> field = panel ? panel->searchField() : nullptr;
    if (field)
        field->setEnabled(false);
    ZQLoaderView::showLoaderOnView(view(), [field] {
        if (field)
            field->setEnabled(true);
    });
    if (auto cpm = cpmSource())
        cpm->searchQuery(text, 0, 0);
}

void ZQServiceSearchStackedViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    ZQCPMStackedViewController::didReceiveMusicList(speaker);
    contentView()->show();
    if (ZQControlPanelViewController *panel = controlPanelViewController(); panel && panel->searchField()) {
        auto cpm = cpmSource();
        // Enabling comes before the focus call, because Qt ignores setFocus on a disabled widget
        // and didSearchWithText has disabled this one.
        panel->searchField()->setEnabled(true);
        panel->searchField()->setFocus(Qt::OtherFocusReason);
        panel->searchField()->setText(cpm ? cpm->searchQueryText() : QString());
    }
}

void ZQServiceSearchStackedViewController::didCancelSearch()
{
    if (auto cpm = cpmSource())
        cpm->setSearchQueryText(QString());
    if (view())
        view()->setFocus(Qt::OtherFocusReason);
}

std::shared_ptr<ZQCPMItemViewController> ZQServiceSearchStackedViewController::subControllerForCategoryName(const QString &)
{
    return makeResultsPage(QString(kZQSubContentTableView));
}
