/*
 * Runs the 8tracks track table in two forms, told apart by the nib name alone: a list with a Play
 * menu entry, and a favourites list with Delete and no menu. An item's store link travels in its
 * listCount, which feeds the Buy column, decides whether a button is painted and whether
 * refusesRow answers true, and is what onBuyButtonClicked opens. Like is offered in both forms and
 * goes straight to the source. Removing favourites runs from onDeleteButtonClicked through
 * drawDeleteMiniPopup to the Yes or No handler, and both end in closeDeletePopup.
 */
#include "ui/services/tracks/ZQ8TracksTracksItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/TextValue.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/UrlOpener.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/tables/ZQCheckboxCell.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQTableColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

// The Buy button of a row with a store link, painted in its cell and clicked through the table;
// a row without a link shows nothing there.
class ZQ8TracksBuyButtonCell : public ZQTableDataCell
{
public:
    bool isButton() const override { return true; }
    void drawWithFrame(QPainter &painter, const QRectF &frame, const QVariant &objectValue) override
    {
        if (objectValue.toString().isEmpty())
            return;
        // The button is 20 high and at most 52 wide, leaves at least 4 free on each side, and is
        // centred both ways. In a frame 80 wide it is 52 wide and starts 14 from the left; in one
        // 40 wide it shrinks to 32 and starts at 4.
        const QRectF button = QRectF(0, 0, std::min(frame.width() - 8, 52.0), 20).translated(
            frame.left() + (frame.width() - std::min(frame.width() - 8, 52.0)) / 2, frame.center().y() - 10);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(button, 4, 4);
        painter.fillPath(path, QColor(40, 157, 253));
        painter.setPen(Qt::white);
        painter.setFont(qm::ui::regularGuiFont(11));
        painter.drawText(button, Qt::AlignCenter, qm::localized("Buy"));
    }
};

} // namespace

ZQ8TracksTracksItemViewController::ZQ8TracksTracksItemViewController(const QString &nibName, QObject *parent)
    : ZQCPMTracksItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQ8TracksTracksItemViewController"));
}

ZQ8TracksTracksItemViewController::~ZQ8TracksTracksItemViewController()
{
    // The pop-up is dropped before the views it may be showing are deleted. Outside the favourites
    // form the views were never made, and deleting the null pointers does nothing.
    closeDeletePopup();
    delete m_deleteFavoriteUpperView;
    delete m_deleteFavoriteDownView;
}

bool ZQ8TracksTracksItemViewController::buyFlag() const
{
    // The nib name given at construction settles the form; any name but this one gives the
    // ordinary list, without Delete or its question.
    return nibName() == QLatin1String(kZQ8TracksBuyTrackItemViewControllerNibName);
}

QString ZQ8TracksTracksItemViewController::menuKey() const
{
    // The favourites offer no menu: Buy and Delete act there.
    return buyFlag() ? QString() : QStringLiteral("Play");
}

ZQCustomMenuTableView *ZQ8TracksTracksItemViewController::makeContentTable()
{
    ZQCustomMenuTableView *table = ZQCPMTracksItemViewController::makeContentTable();
    // The base class has already built the columns, so the cell is only swapped in here. A table
    // without a Buy column is returned unchanged.
    if (ZQTableColumn *buy = table->tableColumnWithIdentifier(QString(kBuyButtonColumnIdentifier))) {
        auto cell = std::make_shared<ZQ8TracksBuyButtonCell>();
        // The column shares ownership of the cell, so the action could outlive this page; the
        // guarded pointer turns a late click into nothing.
        QPointer<ZQ8TracksTracksItemViewController> self(this);
        cell->setAction([self](ZQSectionedTableView *clicked) {
            // One cell serves the whole column, so the row has to be asked of the table at the
            // moment of the click.
            if (self)
                self->onBuyButtonClicked(clicked->clickedRow());
        });
        buy->setDataCell(cell);
    }
    return table;
}

QWidget *ZQ8TracksTracksItemViewController::makeActionBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("eightTracksActionBar"));
    bar->setFixedHeight(34);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 10, 4);
    row->addStretch(1);
    m_likeButton = new QPushButton(qm::localized("Like"));
    m_likeButton->setObjectName(QStringLiteral("likeButton"));
    connect(m_likeButton, &QPushButton::clicked, this, [this] { addLike(); });
    row->addWidget(m_likeButton);
    // Delete and its question exist only in the favourites form. Elsewhere these pointers stay
    // null, which the checks in drawDeleteMiniPopup and the destructor allow for.
    if (buyFlag()) {
        m_deleteButton = new QPushButton(qm::localized("COM_SID_DELETE"));
        m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
        connect(m_deleteButton, &QPushButton::clicked, this, [this] { onDeleteButtonClicked(); });
        row->addWidget(m_deleteButton);

        JQCommon::MiniPopupViews views = JQCommon::makeMiniPopupViews(
            QStringLiteral("deleteConfirmationText"),
            {QStringLiteral("deleteFavoriteYesButton"), QStringLiteral("deleteFavoriteNoButton")});
        m_deleteFavoriteUpperView = views.upper;
        m_deleteFavoriteUpperView->setObjectName(QStringLiteral("deleteFavoriteUpperView"));
        m_deleteFavoriteDownView = views.lower;
        m_deleteFavoriteDownView->setObjectName(QStringLiteral("deleteFavoriteDownView"));
        m_deleteConfirmationText = views.text;
        m_deleteConfirmationText->setTextFormat(Qt::PlainText);
        qm::ui::setTextColor(m_deleteConfirmationText, Qt::black);
        // Fetched by position, in the order the names were passed above: Yes first, then No.
        m_deleteFavoriteYesButton = views.buttons.value(0);
        m_deleteFavoriteNoButton = views.buttons.value(1);
        connect(m_deleteFavoriteYesButton, &QPushButton::clicked, this, [this] { deleteFavoriteYesClicked(); });
        connect(m_deleteFavoriteNoButton, &QPushButton::clicked, this, [this] { deleteFavoriteNoClicked(); });
    }
    return bar;
}

std::shared_ptr<ZQ8tracksCPMSource> ZQ8TracksTracksItemViewController::eightTracksSource()
{
    // Null when the page has no source or one of another type, so callers test the result before
    // sending a command.
    return std::dynamic_pointer_cast<ZQ8tracksCPMSource>(source());
}

void ZQ8TracksTracksItemViewController::menuPlay()
{
    if (!contentTable())
        return;
    // The base page's play: a create-station entry makes the station, a track plays alone.
    if (auto item = itemAtTableRow(contentTable()->selectedRow()))
        playMusicItem(item);
}

// The selected row serves only as a gate: without an item there, nothing is sent. The value is
// fixed at true, so a second click repeats the like and does not take it back.
void ZQ8TracksTracksItemViewController::addLike()
{
    // The command names no track: it likes what the speaker plays.
    if (!contentTable() || !itemAtTableRow(contentTable()->selectedRow()))
        return;
    if (auto eight = eightTracksSource())
        eight->setLikeStatus(true);
    else
        qm::log(QStringLiteral("%1: no 8tracks source to like with").arg(className()));
}

// Unescaping comes before parsing, so "a=1&amp;b=2" is read as the two parameters a and b. Strict
// mode makes a malformed link invalid where Qt's tolerant mode would try to repair it. Whatever is
// refused comes back as an empty QUrl, which fails the isValid() test in onBuyButtonClicked.
QUrl ZQ8TracksTracksItemViewController::buyUrl(const QString &link)
{
    // The handler keeps the link as the answer wrote it, "&" as "&amp;".
    const QUrl url(qm::htmlUnescape(link).trimmed(), QUrl::StrictMode);
    return qm::ui::isOpenableUrl(url) ? url : QUrl();
}

void ZQ8TracksTracksItemViewController::onBuyButtonClicked(int row)
{
    // A click can land on a row whose Buy cell is blank, or on one without an item; both end here.
    auto item = itemAtTableRow(row);
    if (!item || item->listCount().isEmpty())
        return;
    const QUrl url = buyUrl(item->listCount());
    // The log names the track by its content id and leaves the refused link out.
    if (!url.isValid()) {
        qm::log(QStringLiteral("%1: the store link of %2 is no web address: not opened")
                    .arg(className(), item->contentId()));
        return;
    }
    qm::log(QStringLiteral("curreny buy url is %1").arg(url.toString()));
    qm::ui::openUrl(url);
}

// True under the same condition that makes the Buy cell paint its button, a non-empty listCount. A
// row without an item is not refused.
bool ZQ8TracksTracksItemViewController::refusesRow(int row) const
{
    auto item = itemAtTableRow(row);
    return item && !item->listCount().isEmpty();
}

QWidget *ZQ8TracksTracksItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                       const ZQTableColumn *column, int index)
{
    // The Buy button is the column's painted data cell.
    if (column && column->identifier() == kBuyButtonColumnIdentifier)
        return nullptr;
    return ZQCPMTracksItemViewController::tableViewViewForTableColumn(table, column, index);
}

std::optional<QVariant> ZQ8TracksTracksItemViewController::tableViewObjectValue(ZQSectionedTableView *table,
                                                                                const ZQTableColumn *column, int index)
{
    // This value reaches the Buy cell's drawWithFrame as objectValue, where an empty string paints
    // nothing; a missing item therefore gives a blank cell. The lookup here is by index, while
    // clicks arrive as table rows and go through itemAtTableRow.
    if (column && column->identifier() == kBuyButtonColumnIdentifier) {
        auto item = itemAtIndex(index);
        return QVariant(item ? item->listCount() : QString());
    }
    return ZQCPMTracksItemViewController::tableViewObjectValue(table, column, index);
}

void ZQ8TracksTracksItemViewController::onDeleteButtonClicked()
{
    drawDeleteMiniPopup(m_deleteFavoriteUpperView, m_deleteFavoriteDownView, qm::localized("COM_SID_DELETE"));
}

void ZQ8TracksTracksItemViewController::drawDeleteMiniPopup(QWidget *upper, QWidget *lower, const QString &title)
{
    // In the ordinary form the views are null and the method stops here. When they exist, the
    // label and buttons used below exist too, as makeActionBar builds them together.
    if (!upper || !lower)
        return;
    // If the pop-up does not open, no text is set and no new run is scheduled.
    if (!JQCommon::openMiniPopup(m_miniPopup, upper, lower, title))
        return;
    m_deleteConfirmationText->setText(qm::localized("PC_APP_DELETESONGMESSAGE"));
    m_deleteFavoriteYesButton->setText(qm::localized("COM_SID_YES"));
    m_deleteFavoriteNoButton->setText(qm::localized("COM_SID_NO"));
    if (QWidget *window = m_miniPopup->mainWindow())
        window->show();
    // The session kept here is what closeDeletePopup later hands to dropMiniPopup, so both must
    // use the same member.
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void ZQ8TracksTracksItemViewController::deleteFavoriteYesClicked()
{
    // Nothing checked removes nothing: no command with an empty list goes out.
    const ZQMusicItemList checked = selectedItems();
    if (!checked.isEmpty()) {
        // The list holds what is checked when Yes is clicked, which may differ from what was
        // checked when the question opened.
        if (auto eight = eightTracksSource())
            eight->removeFromFavoritesFromMusicList(checked);
        else
            qm::log(QStringLiteral("%1: no 8tracks source to remove favourites with").arg(className()));
    }
    // Reached on each path, so the question also closes when nothing was checked or no source was
    // found.
    closeDeletePopup();
}

void ZQ8TracksTracksItemViewController::deleteFavoriteNoClicked()
{
    closeDeletePopup();
}

void ZQ8TracksTracksItemViewController::closeDeletePopup()
{
    // Shared by Yes, No and the destructor, so it also runs when no question was ever opened.
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession,
                            {m_deleteFavoriteUpperView.data(), m_deleteFavoriteDownView.data()});
}
