/*
 * Looks up speaker name presets and shows them in a drop-down list that reports the user's choice.
 * The constructor builds the preset table through speakerNames() and adds one list row per entry,
 * so a row number is also an index into that table. showInView() sets the delegate, clears the old
 * choice and places the view in its host; a later selection change goes back through that index to
 * the delegate as a name. The view tracks the pointer through enter and leave events.
 */
#include "ui/speakers/ZQSpeakerNamesController.h"

#include "model/speaker/ZQDefaultSpeakerName.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"

#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>

void ZQSpeakerNamesView::updateTrackingArea(const QSize &size)
{
    // The flag otherwise changes only on enter and leave events, so a value left from an earlier
    // showing is dropped here.
    m_isMouseOver = false;
    resize(size);
    setMouseTracking(true);
}

void ZQSpeakerNamesView::enterEvent(QEnterEvent *event)
{
    m_isMouseOver = true;
    QWidget::enterEvent(event);
}

void ZQSpeakerNamesView::leaveEvent(QEvent *event)
{
    m_isMouseOver = false;
    QWidget::leaveEvent(event);
}

ZQSpeakerNamesController::ZQSpeakerNamesController(QObject *parent) : QObject(parent)
{
    auto *view = new ZQSpeakerNamesView;
    view->setObjectName(QStringLiteral("ZQSpeakerNamesView"));
    m_view = view;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QListWidget(view);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setUniformItemSizes(true);
    m_tableView->setIconSize(QSize(16, 16));
    m_tableView->setFont(qm::ui::regularGuiFont(12));
    column->addWidget(m_tableView);
    for (const auto &preset : speakerNames()) {
        // Names are plain text: a list item never interprets markup.
        auto *row = new QListWidgetItem(QPixmap::fromImage(qm::ui::imageNamed(preset->normalImageName())), preset->name());
        row->setData(Qt::UserRole, kCellIdentifier);
        row->setSizeHint(QSize(0, kRowHeight));
        m_tableView->addItem(row);
    }
    connect(m_tableView, &QListWidget::itemSelectionChanged, this, &ZQSpeakerNamesController::tableViewSelectionDidChange);
}

ZQSpeakerNamesController::~ZQSpeakerNamesController()
{
    // A host that is destroyed deletes its child view too; the QPointer is then null and this
    // delete does nothing.
    delete m_view.data();
}

QList<std::shared_ptr<ZQDefaultSpeakerName>> ZQSpeakerNamesController::defaultSpeakerNamesList()
{
    return ZQDefaultSpeakerName::defaultNames();
}

int ZQSpeakerNamesController::iconNumberByName(const QString &name)
{
    // The position in this array is the returned number, so reordering the keys changes the
    // results: a name equal to the localised HTS_SID_BATHROOM, in any letter case, gives 2.
    static const char *const kKeys[] = {
        QT_TRID_NOOP("HTS_SID_LIVING_ROOM"), QT_TRID_NOOP("HTS_SID_BEDROOM"),   QT_TRID_NOOP("HTS_SID_BATHROOM"),
        QT_TRID_NOOP("HTS_SID_ROMM"),        QT_TRID_NOOP("HTS_SID_SMAL_ROMM"), QT_TRID_NOOP("COM_SID_TRANS_KITCHEN"),
        QT_TRID_NOOP("HTS_LIBRARY"),         QT_TRID_NOOP("HTS_SID_HOME"),      QT_TRID_NOOP("HTS_SID_OFFICE")};
    const QString lower = name.toLower();
    for (int i = 0; i < int(std::size(kKeys)); ++i)
        if (lower == qm::localized(kKeys[i]).toLower())
            return i;
    return 9;
}

std::shared_ptr<ZQDefaultSpeakerName> ZQSpeakerNamesController::defaultImageNameFromName(const QString &name)
{
    return ZQDefaultSpeakerName::defaultImageNameFromName(name);
}

std::shared_ptr<ZQDefaultSpeakerName> ZQSpeakerNamesController::defaultImageNameFromNameIgnoringCase(const QString &name)
{
    // The generic entry, which keeps the name as given, stands unless a preset matches; the loop
    // runs to the end, so the last match would win.
    auto entry = std::make_shared<ZQDefaultSpeakerName>(name, QStringLiteral("speakers_icon_seaker_02_"));
    for (const auto &preset : speakerNames())
        if (preset->name().compare(name, Qt::CaseInsensitive) == 0)
            entry = preset;
    return entry;
}

const QList<std::shared_ptr<ZQDefaultSpeakerName>> &ZQSpeakerNamesController::speakerNames()
{
    // The constructor already triggers this, so the names keep the language of that moment, while
    // iconNumberByName() localises on each call.
    if (!m_namesBuilt) {
        m_speakerNames = defaultSpeakerNamesList();
        m_namesBuilt = true;
    }
    return m_speakerNames;
}

void ZQSpeakerNamesController::showInView(QWidget *host, const QRect &rect, ZQSpeakerNamesControllerDelegate *delegate)
{
    m_delegate = delegate;
    {
        // Clearing lets the same preset be picked again, since the list signals only changes; the
        // blocker keeps this reset from reaching the selection handler.
        const QSignalBlocker quiet(m_tableView);
        m_tableView->clearSelection();
        m_tableView->setCurrentRow(-1);
    }
    m_view->updateTrackingArea(rect.size());
    // Reparenting hides a widget and moves it, so geometry, show and raise must come after it.
    if (host && m_view->parentWidget() != host)
        m_view->setParent(host);
    m_view->setGeometry(rect);
    m_view->show();
    m_view->raise();
}

void ZQSpeakerNamesController::hide()
{
    m_view->hide();
}

bool ZQSpeakerNamesController::isMouseOver() const
{
    return m_view->isMouseOver();
}

void ZQSpeakerNamesController::tableViewSelectionDidChange()
{
    const auto selected = m_tableView->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = m_tableView->row(selected.first());
    if (row < 0 || row >= speakerNames().size() || !m_delegate)
        return;
    m_delegate->speakerNameDidSelect(speakerNames().at(row)->name());
}
