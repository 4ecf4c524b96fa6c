/*
 * Offers a speaker's inputs as a list of rows with at most one marked, and switches the speaker to
 * the marked one. update() fills m_sources from the speaker's type and grouping, moves the
 * observers to that speaker, looks up its current input and writes the result into the rows.
 * m_sources and m_selectedRow are the state that the rows mirror, index for index, so a change to
 * either needs a reload to become visible. The mark is a bare index, so it has to be worked out
 * again after each refill. Notifications from the speaker come back through the main queue and
 * repeat parts of this path.
 */
#include "ui/speakers/ZQSpeakerSourceController.h"

#include "ui_ZQSpeakerSourceCell.h"
#include "ui_ZQSpeakerSourceController.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQWindow.h"

#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QSize>
#include <QListWidget>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Icons drawn as vector images are rendered at the row's icon size.
constexpr int kSpeakerSourceIconSide = 26;

// What identifies an input across a rebuilt list: an AV device by its hardware address, any other
// input by its function mode.
bool speakerSourceSameInput(const ZQSpeakerSource &a, const ZQSpeakerSource &b)
{
    // If just one of the two is an AV device the answer is false, whatever the function modes say.
    const auto *avA = dynamic_cast<const ZQAVSpeakerSource *>(&a);
    const auto *avB = dynamic_cast<const ZQAVSpeakerSource *>(&b);
    if (avA || avB)
        return avA && avB && avA->deviceMACAddr() == avB->deviceMACAddr();
    return a.functionMode() == b.functionMode();
}

} // namespace

// ---- row

ZQSpeakerSourceCell::ZQSpeakerSourceCell(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::ZQSpeakerSourceCell>())
{
    m_ui->setupUi(this);
    // Has to equal the height in the size hint that reloadNow() gives the list item; otherwise the
    // cell is cut off or leaves a gap.
    setFixedHeight(ZQSpeakerSourceController::kRowHeight);
    m_ui->title->setFont(qm::ui::regularGuiFont(14));
    m_ui->descriptionText->setFont(qm::ui::regularGuiFont(11));
    // Inside the list the labels would take the list's text role; their colour is the row's.
    m_ui->title->setForegroundRole(QPalette::WindowText);
    m_ui->descriptionText->setForegroundRole(QPalette::WindowText);
    // A description longer than the row is wide takes a second line.
    m_ui->descriptionText->setWordWrap(true);
    // Top alignment keeps a one-line description directly under the title instead of centred in a
    // label tall enough for two lines.
    m_ui->descriptionText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Places the labels from the right end inwards. The title's x comes from the form and is written
// back unchanged, so repeated resizes do not drift. Example: width 400, indicator 20 wide, title
// at x 50 give indicatorLeft 360 and textWidth 360 - 16 - 50 = 294.
void ZQSpeakerSourceCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int textLeft = m_ui->title->x();
    const int indicatorLeft = width() - 20 - m_ui->indicator->width();
    // A row narrower than its fixed parts would give a negative width; it becomes 0 instead.
    const int textWidth = std::max(0, indicatorLeft - 16 - textLeft);
    m_ui->title->setGeometry(textLeft, 8, textWidth, 22);
    // With the fixed row height of 63 this leaves 63 - 30 - 3 = 30 points for the description.
    m_ui->descriptionText->setGeometry(textLeft, 30, textWidth, height() - 30 - 3);
    m_ui->indicator->move(indicatorLeft, (height() - m_ui->indicator->height()) / 2);
}

// Defined here, where the Ui class is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
ZQSpeakerSourceCell::~ZQSpeakerSourceCell() = default;

QLabel *ZQSpeakerSourceCell::title() const { return m_ui->title; }
QLabel *ZQSpeakerSourceCell::descriptionText() const { return m_ui->descriptionText; }
QLabel *ZQSpeakerSourceCell::icon() const { return m_ui->icon; }
QLabel *ZQSpeakerSourceCell::indicator() const { return m_ui->indicator; }

// A pixmap cannot tell which image it came from, so the name is stored beside it; setting both
// here keeps indicatorImageName() in step with the picture.
void ZQSpeakerSourceCell::setIndicatorImageName(const QString &name)
{
    m_indicatorImageName = name;
    m_ui->indicator->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(name)));
}

// ---- chooser

ZQSpeakerSourceController::ZQSpeakerSourceController(QObject *parent)
    : ZQSpeakerListDialogController(parent), m_ui(std::make_unique<Ui::ZQSpeakerSourceController>())
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQSpeakerSourceController"));
    // The application's window styling; the modal run ends when this window closes.
    m_window->customize();
    auto *content = new QWidget;
    m_ui->setupUi(content);
    m_window->setContentView(content);
    // The form's size is meant for the content alone, so the title bar's height is added on top of
    // it.
    m_window->resize(content->size().width(), content->size().height() + m_window->titleBarHeight());
    m_sourcesTableView = m_ui->sourcesTableView;
    m_changeButton = m_ui->changeButton;
    m_changeButton->setTitle(qm::localized("COM_SID_CHANGE"));
    QPalette palette = m_sourcesTableView->palette();
    palette.setColor(QPalette::Base, Qt::white);
    m_sourcesTableView->setPalette(palette);
    // Rows as wide as the list at every size, so that their texts wrap rather than run out of it.
    m_sourcesTableView->setResizeMode(QListView::Adjust);
    // The signal delivers an item, while m_sources is indexed by row, hence the translation.
    connect(m_sourcesTableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { selectRowAt(m_sourcesTableView->row(item)); });
    connect(m_changeButton, &QPushButton::clicked, this, [this] { changeSource(); });
    setWindow(m_window);
}

// The observers are dropped first, while the members their handlers use still exist.
ZQSpeakerSourceController::~ZQSpeakerSourceController()
{
    m_tokens.clear();
}

void ZQSpeakerSourceController::windowDidLoad()
{
    update();
}

// The order matters: selectRow() searches the list that fillSourcesList() has just built, and
// reloadNow() draws both. The rows are reloaded directly and are up to date on return, while the
// title follows later from the main queue.
void ZQSpeakerSourceController::update()
{
    fillSourcesList();
    changeNotificationsObserver();
    selectRow();
    updateTitle();
    reloadNow();
}

// The speaker is read when the queued block runs, not when it is posted, so the title fits the
// speaker set by then. The QPointer turns the block into a no-op if the controller is gone.
void ZQSpeakerSourceController::updateTitle()
{
    QPointer<ZQSpeakerSourceController> self(this);
    qm::mainQueue().async([self] {
        if (!self)
            return;
        const auto speaker = self->speaker();
        // The name as it stands, never read as a format.
        self->m_window->setWindowTitle((speaker ? speaker->name() : QString()) + QStringLiteral(" sources"));
    });
}

// ---- the list

QList<std::shared_ptr<ZQAVSpeakerSource>> ZQSpeakerSourceController::availableAVSources() const
{
    // Checks each of this speaker's devices against the other listed speakers. A device is left
    // out when another speaker has it as its connection source and that speaker is in a group.
    // Example: with devices X and Y, a grouped speaker on X and an ungrouped one on Y, the result
    // is Y alone. Without a speaker the result is empty.
    const auto mine = speaker();
    if (!mine)
        return {};
    const QList<std::shared_ptr<ZQSpeaker>> listed = speakers().speakersList();
    ZQGroupsManager &groups = ZQGroupsManager::current();
    QList<std::shared_ptr<ZQAVSpeakerSource>> available;
    for (const auto &device : mine->AVSources()) {
        if (!device)
            continue;
        bool usedByGroup = false;
        for (const auto &other : listed) {
            if (!other || other->isEqualToSpeaker(*mine))
                continue;
            // The cast gives null for a speaker on some other kind of input, which therefore
            // blocks no device.
            const auto input = std::dynamic_pointer_cast<ZQAVSpeakerSource>(other->connectionSource());
            if (input && input->deviceMACAddr() == device->deviceMACAddr() && groups.groupForSpeaker(other)) {
                usedByGroup = true;
                break;
            }
        }
        if (!usedByGroup)
            available.append(device);
    }
    return available;
}

// The order of the add calls is the order of the rows. The list is cleared before the checks, so a
// missing speaker or missing device info leaves it empty rather than showing the previous
// speaker's inputs. m_selectedRow is not touched here; the caller must set it again.
void ZQSpeakerSourceController::fillSourcesList()
{
    m_sources.clear();
    const auto mine = speaker();
    const auto info = mine ? mine->remoteDeviceInfo() : nullptr;
    if (!mine || !info)
        return;
    const int type = info->speakerType().value_or(0);
    const bool grouped = ZQGroupsManager::current().groupForSpeaker(mine) != nullptr;
    auto add = [this](const char *mode) {
        m_sources.append(ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(mode)));
    };
    // Both kinds of optical row have the same function mode; the flag is what tells a sound bar's
    // row from another speaker's.
    auto addOptical = [this](bool soundBar) {
        auto optical = ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(kZQDinFunctionMode));
        optical->setZQSoundBar(soundBar);
        m_sources.append(optical);
    };
    // Adds the pointers availableAVSources() returns, not new objects, so that the identity test
    // in rowIndexFromSpeakerSource() can find them.
    auto addAV = [this] {
        for (const auto &device : availableAVSources())
            m_sources.append(device);
    };
    auto addHdmi = [&] {
        bool dual = false;
        // One matching prefix is enough. Empty prefixes are skipped because every model name
        // starts with an empty string, which would give each sound bar two HDMI rows.
        for (const QString &prefix : qm::settings::inputModelLists().dualHdmiSoundbarPrefixes)
            dual = dual || (!prefix.isEmpty() && info->modelName().startsWith(prefix));
        if (dual) {
            add(kZQHdmi1FunctionMode);
            add(kZQHdmi2FunctionMode);
        } else {
            add(kZQHdmiFunctionMode);
        }
    };

    // A grouped sound bar loses the TV, AV and Bluetooth rows, and its optical row moves up to
    // second place. HDMI comes last in both cases.
    if (type == kZQSpeakerTypeSoundBar) {
        if (grouped) {
            add(kZQWifiFunctionMode);
            addOptical(true);
            add(kZQUsbFunctionMode);
            add(kZQAuxFunctionMode);
        } else {
            add(kZQWifiFunctionMode);
            add(kZQUsbFunctionMode);
            add(kZQTvFunctionMode);
            addAV();
            add(kZQBluetoothFunctionMode);
            add(kZQAuxFunctionMode);
            addOptical(true);
        }
        addHdmi();
    } else if (type == kZQSpeakerTypeSecondSpeaker) {
        add(kZQWifiFunctionMode);
        // Grouping removes the same three kinds of input as for a sound bar: AV devices, TV and
        // Bluetooth.
        if (!grouped) {
            addAV();
            add(kZQTvFunctionMode);
            add(kZQBluetoothFunctionMode);
        }
        addOptical(false);
        add(kZQCoaxialFunctionMode);
        add(kZQAuxFunctionMode);
    } else {
        add(kZQWifiFunctionMode);
        if (!grouped) {
            addAV();
            add(kZQTvFunctionMode);
            add(kZQBluetoothFunctionMode);
        }
        // In this branch the auxiliary row depends on the type being 3, grouped or not; a grouped
        // speaker of another type is left with the network row alone.
        if (info->mxSpeakerType() == 3)
            add(kZQAuxFunctionMode);
    }
}

// Both tests run on a row before the next row is looked at, so an earlier row with the same
// function mode wins over a later one that is the very object. For the sub mode "device" the mode
// says too little, and identity alone counts.
int ZQSpeakerSourceController::rowIndexFromSpeakerSource(const std::shared_ptr<ZQSpeakerSource> &source) const
{
    if (!source)
        return -1;
    for (int row = 0; row < m_sources.size(); ++row) {
        const auto &candidate = m_sources.at(row);
        if (candidate == source)
            return row;
        if (candidate->functionMode() == source->functionMode()
            && source->subMode() != QLatin1String(kZQSpeakerSubModeDevice))
            return row;
    }
    return -1;
}

// Changes the index without drawing it; callers reload afterwards. No speaker or no matching row
// gives -1.
void ZQSpeakerSourceController::selectRow()
{
    const auto mine = speaker();
    m_selectedRow = rowIndexFromSpeakerSource(mine ? mine->connectionSource() : nullptr);
}

// An index outside the list clears the mark instead of being kept, so a click and a call with -1
// share this path.
void ZQSpeakerSourceController::selectRowAt(int row)
{
    m_selectedRow = row >= 0 && row < m_sources.size() ? row : -1;
    reloadNow();
}

// ---- table

ZQSpeakerSourceCell *ZQSpeakerSourceController::rowView(int row) const
{
    // Null both for a row outside the list and for an item without a cell; reloadNow() takes that
    // null as the sign to rebuild.
    QListWidgetItem *item = m_sourcesTableView->item(row);
    return item ? qobject_cast<ZQSpeakerSourceCell *>(m_sourcesTableView->itemWidget(item)) : nullptr;
}

// Draws whatever list and mark hold when the block runs, so further changes made before then are
// included.
void ZQSpeakerSourceController::reloadSpeakerSourcesList()
{
    QPointer<ZQSpeakerSourceController> self(this);
    qm::mainQueue().async([self] {
        if (self)
            self->reloadNow();
    });
}

void ZQSpeakerSourceController::reloadNow()
{
    // The same rows are refilled where they stand (a click on one is still being handled).
    if (m_sourcesTableView->count() == m_sources.size()) {
        // The first row without a cell ends the loop and leads to the full rebuild below, which
        // also replaces the rows already refilled.
        bool refilled = true;
        for (int row = 0; row < m_sources.size() && refilled; ++row) {
            ZQSpeakerSourceCell *cell = rowView(row);
            refilled = cell != nullptr;
            if (cell)
                updateCell(cell, m_sources.at(row), row == m_selectedRow);
        }
        if (refilled)
            return;
    }
    // Deletes the items together with their cells, which is why a click, which leaves the row
    // count unchanged, takes the refill path above.
    m_sourcesTableView->clear();
    for (int row = 0; row < m_sources.size(); ++row) {
        // Constructing the item with the list as parent also appends it, so the items come out in
        // the order of m_sources.
        auto *item = new QListWidgetItem(m_sourcesTableView);
        item->setSizeHint(QSize(0, kRowHeight));
        auto *cell = new ZQSpeakerSourceCell;
        cell->setObjectName(ZQSpeakerSourceCell::kIdentifier);
        updateCell(cell, m_sources.at(row), row == m_selectedRow);
        // From here the list owns the cell and deletes it with its item.
        m_sourcesTableView->setItemWidget(item, cell);
    }
}

// Sets every part of the cell, marked or not, because a cell may have shown another input before;
// a part left out would keep the old row's content.
void ZQSpeakerSourceController::updateCell(ZQSpeakerSourceCell *cell, const std::shared_ptr<ZQSpeakerSource> &source,
                                           bool isSelected)
{
    cell->title()->setText(source->title());
    cell->descriptionText()->setText(source->sourceListDescriptionText());
    const QColor colour = isSelected ? qm::ui::rgb255(50, 123, 232) : qm::ui::rgb255(41, 41, 41);
    qm::ui::setTextColor(cell->title(), colour);
    qm::ui::setTextColor(cell->descriptionText(), colour);
    QImage icon = isSelected ? source->iconSelectedImage() : source->iconNormalImage();
    // Used when the source supplies no image but has an icon name. With neither, the null image
    // clears the icon of a reused cell.
    if (icon.isNull() && !source->iconName().isEmpty())
        icon = qm::ui::imageNamed(source->iconName(), QSize(kSpeakerSourceIconSide, kSpeakerSourceIconSide));
    cell->icon()->setPixmap(QPixmap::fromImage(icon));
    cell->setIndicatorImageName(isSelected ? QStringLiteral("light_on_01") : QStringLiteral("light_off_01"));
}

// ---- applying

void ZQSpeakerSourceController::changeSource()
{
    if (m_selectedRow < 0 || m_selectedRow >= m_sources.size())
        return;
    const auto mine = speaker();
    if (mine) {
        // A reference of its own keeps the chosen source alive even if m_sources is refilled
        // during the calls below.
        const auto chosen = m_sources.at(m_selectedRow);
        // An AV device is passed as an object, since the function mode alone does not say which
        // device is meant.
        if (chosen->functionMode() == QLatin1String(kZQAVFunctionMode))
            mine->setAVSource(std::dynamic_pointer_cast<ZQAVSpeakerSource>(chosen));
        else
            mine->performActionWithTemplateAndParams(QString(kUICSetFunc), {chosen->functionMode()});
        // Cleared before the notification is posted, so that a receiver reading the item finds it
        // already empty.
        if (const auto mixed = mine->mixedMusicItem())
            mixed->setMusicItem(nullptr);
        qm::NotificationCenter::defaultCenter().post(kMusicItemDidChangeNotification, speakerObject(mine));
    }
    // Outside the speaker check: with a marked row the window closes even if the speaker is gone.
    closeListDialog();
}

// ---- observing the speaker

void ZQSpeakerSourceController::changeNotificationsObserver()
{
    // Comes before the null check, so the previous speaker's observers go even when there is no
    // new speaker.
    m_tokens.clear();
    const auto mine = speaker();
    if (!mine)
        return;
    auto &center = qm::NotificationCenter::defaultCenter();
    QPointer<ZQSpeakerSourceController> self(this);
    auto observe = [&](const QString &name, void (ZQSpeakerSourceController::*handler)()) {
        // Registered for this one speaker object, by raw pointer: the observer does not keep the
        // speaker alive. The QPointer covers a controller destroyed while a notification is still
        // queued.
        m_tokens.push_back(center.addObserver(name, mine.get(), &qm::mainQueue(), [self, handler](const qm::Notification &) {
            if (self)
                (self.data()->*handler)();
        }));
    };
    observe(kZQSpeakerDidDisconnect, &ZQSpeakerSourceController::speakerDidDisconnect);
    observe(kUICSpkNameNotification, &ZQSpeakerSourceController::updateTitle);
    observe(kUICCurrentFuncNotification, &ZQSpeakerSourceController::currentFunctionDidChange);
    observe(kUICAvSourceAllNotification, &ZQSpeakerSourceController::AVSourcesListDidUpdate);
    observe(kUICAcmModeNotification, &ZQSpeakerSourceController::currentFunctionDidChange);
}

void ZQSpeakerSourceController::speakerDidDisconnect()
{
    // Observation ends before the window closes; the next update() sets it up again.
    m_tokens.clear();
    closeListDialog();
}

void ZQSpeakerSourceController::currentFunctionDidChange()
{
    // The inputs on offer are kept, and only the mark moves. A row the user has marked but not yet
    // applied loses its mark to the reported input.
    selectRow();
    reloadSpeakerSourcesList();
}

void ZQSpeakerSourceController::AVSourcesListDidUpdate()
{
    // Taken before the refill, since the index may mean another input afterwards. Example: on an
    // ungrouped sound bar without AV devices the auxiliary row is 4; one new device moves it to 5.
    const std::shared_ptr<ZQSpeakerSource> marked =
        m_selectedRow >= 0 && m_selectedRow < m_sources.size() ? m_sources.at(m_selectedRow) : nullptr;
    fillSourcesList();
    m_selectedRow = -1;
    if (marked) {
        // Stops at the first match. Comparing by address lets a device keep its mark even when the
        // speaker now lists it as a new object.
        for (int row = 0; row < m_sources.size() && m_selectedRow < 0; ++row)
            if (speakerSourceSameInput(*m_sources.at(row), *marked))
                m_selectedRow = row;
    }
    reloadSpeakerSourcesList();
}
