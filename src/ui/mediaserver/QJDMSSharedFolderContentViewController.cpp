/*
 * Builds the media server page on which the user picks a content type and edits the list of shared
 * folders, and shows the manager's loading state on it. The manager owns the folder list. The
 * table model keeps a copy that is re-read through a model reset, and each reset also makes the
 * per-row delete buttons anew. Adding and deleting therefore go to the manager first and to the
 * table second. The chosen type decides whether the folder list is usable, and it is held in a
 * temporary field until saveContentType registers it. Deletion is split over a mini popup: a row's
 * button stores the path, and the popup's buttons either remove or forget it.
 */
#include "ui/mediaserver/QJDMSSharedFolderContentViewController.h"

#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/mediaserver/QJCustomProgressIndicator.h"
#include "ui/mediaserver/QJDMSModuleViews.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/mediaserver/QJDMSSelectFolderWindowController.h"
#include "ui/mediaserver/QJDMSSettingsHooks.h"
#include "ui/mediaserver/QJDMSSettingsWindowController.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QButtonGroup>
#include <QDir>
#include <QIcon>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Dynamic property that carries a delete button's row number; rebuildRowWidgets writes it and
// aDeleteSharedFolder reads it back.
constexpr char kRowProperty[] = "qjdmsRow";

// Texts on the page's light ground.
QColor listTextColor(bool enabled)
{
    return enabled ? QColor(Qt::black) : QColor(Qt::gray);
}

// Texts on the table's dark rows ("listitem_bg_01" and "_02").
QColor sharedFolderRowTextColor(bool enabled)
{
    return enabled ? QColor(Qt::white) : QColor(128, 128, 128);
}

} // namespace

// ---------------------------------------------------------------- the table's model

QJDMSSharedFolderListModel::QJDMSSharedFolderListModel(std::shared_ptr<QJDMSManager> manager, QObject *parent)
    : QAbstractTableModel(parent), m_manager(std::move(manager)), m_paths(m_manager->getMusicLibraryPathList())
{
}

int QJDMSSharedFolderListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell is being asked for children. A flat table has none, so the
    // answer is 0.
    return parent.isValid() ? 0 : int(m_paths.size());
}

int QJDMSSharedFolderListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Serves the path text and its looks in the second column and a folder icon in the first. The
// third column gets nothing from here, because rebuildRowWidgets covers its cells with real
// widgets. Any role that is not handled yields an invalid QVariant, which leaves the view to its
// defaults.
QVariant QJDMSSharedFolderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_paths.size())
        return {};
    if (index.column() == SecondColumn) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_paths[index.row()];
        if (role == Qt::ForegroundRole)
            return sharedFolderRowTextColor(m_enabled);
        if (role == Qt::FontRole)
            return qm::ui::regularGuiFont(12);
    }
    if (index.column() == FirstColumn && role == Qt::DecorationRole)
        return QIcon::fromTheme(QStringLiteral("folder"));
    return {};
}

// Replaces the copy of the paths with the manager's current list. The swap must stay between the
// begin and end calls so that views drop their old indexes. endResetModel emits modelReset, which
// runs rebuildRowWidgets before this method returns.
void QJDMSSharedFolderListModel::rearrangeObjects()
{
    beginResetModel();
    m_paths = m_manager->getMusicLibraryPathList();
    endResetModel();
}

// Gives an empty string for a row out of range, including the -1 of a missing sender; deleteOk
// takes an empty path as nothing to remove.
QString QJDMSSharedFolderListModel::pathAt(int row) const
{
    return row >= 0 && row < m_paths.size() ? m_paths[row] : QString();
}

// Goes through a full reset, not just a repaint, so that the delete buttons are rebuilt along with
// the text colour. The page's own enabled flag must already be set when this is called, since the
// rebuilt buttons read that flag and not this one.
void QJDMSSharedFolderListModel::setEnabledList(bool enabled)
{
    m_enabled = enabled;
    rearrangeObjects();
}

// ---------------------------------------------------------------- the page

QString QJDMSSharedFolderContentViewController::iTunesToastText()
{
    return QStringLiteral("Please make sure you have enabled \"Share iTunes Library XML with other applications\" option "
                          "in iTunes -> \"Advanced Preferences\"");
}

// The steps depend on each other: loadView builds the model from m_manager, and awakeFromNib
// styles widgets that loadView made. The delegate pointer is built over an empty owner, so it does
// not keep the page alive and does not notice its end; the destructor has to withdraw it.
QJDMSSharedFolderContentViewController::QJDMSSharedFolderContentViewController(std::shared_ptr<QJDMSManager> manager,
                                                                               QJDMSSettingsWindowController *window,
                                                                               QObject *parent)
    : QObject(parent), m_manager(std::move(manager)), m_window(window)
{
    // The manager holds its loader delegate strongly; the page lives as long as the window.
    m_manager->setLoaderDelegate(std::shared_ptr<DMSUILoaderDelegate>(std::shared_ptr<void>(), this));
    m_selectFolderWindowController = std::make_unique<QJDMSSelectFolderWindowController>(m_manager);
    loadView();
    awakeFromNib();
}

QJDMSSharedFolderContentViewController::~QJDMSSharedFolderContentViewController()
{
    // The popup goes first, while the two views it was opened with still exist.
    dropMiniPopup();
    // Withdraws the delegate only if it is still this page, so that one installed later by
    // somebody else stays in place.
    if (m_manager->loaderDelegate().get() == this)
        m_manager->setLoaderDelegate(nullptr);
    // These are guarded pointers: if a Qt parent has already destroyed a widget, its pointer reads
    // null and the delete does nothing.
    delete m_miniUpperView.data();
    delete m_miniDownView.data();
    delete m_view.data();
}

void QJDMSSharedFolderContentViewController::loadView()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("QJDMSSharedFolderContentViewController"));
    m_view->resize(600, 400);
    m_backgroundView = new QJBackgroundView(m_view);
    m_backgroundView->setObjectName(QStringLiteral("backgroundView"));
    m_backgroundView->setGeometry(0, 0, 600, 400);

    m_mediaView = new QWidget(m_view);
    m_mediaView->setObjectName(QStringLiteral("mediaView"));
    m_mediaView->setGeometry(20, 8, 560, 112);
    m_chooseContentTypeText = new QLabel(m_mediaView);
    m_chooseContentTypeText->setObjectName(QStringLiteral("chooseContentTypeText"));
    m_chooseContentTypeText->setGeometry(14, 6, 530, 22);
    m_chooseContentTypeText->setText(qm::localized("HTS_SID_CHOOSE_CONTENT_TYPE"));
    m_mediaSelection = new QButtonGroup(this);
    m_mediaSelection->setObjectName(QStringLiteral("mediaSelection"));
    const char *cells[] = {"COM_EBD_MOBILE_FOLDERS", "HTS_SID_ITUNES", "HTS_SID_FLODERS_ITUNES"};
    for (int i = 0; i < 3; ++i) {
        auto *cell = new QRadioButton(qm::localized(cells[i]), m_mediaView);
        cell->setObjectName(QStringLiteral("mediaCell%1").arg(i + 1));
        cell->setGeometry(30, 32 + i * 24, 500, 22);
        // The ids are 1, 2 and 3 because they double as the content type numbers: 1 is folders, 2
        // is iTunes and 3 is both. restoreSettings finds the button by that number and
        // contentTypeChanged receives it.
        m_mediaSelection->addButton(cell, i + 1);
    }
    // idClicked comes from clicks and not from setChecked, so restoreSettings can tick a button
    // without writing to the manager or raising the toast.
    connect(m_mediaSelection, &QButtonGroup::idClicked, this, &QJDMSSharedFolderContentViewController::contentTypeChanged);

    m_sharedFoldersText = new QLabel(m_view);
    m_sharedFoldersText->setObjectName(QStringLiteral("sharedFoldersText"));
    m_sharedFoldersText->setGeometry(20, 130, 420, 22);
    m_sharedFoldersText->setText(qm::localized("HTS_SID_SHARED_FOLDERS") + QStringLiteral(" (")
                                 + qm::localized("HTS_SID_CAN_ADD_UP_TO_TEN_FOLDERS") + QStringLiteral(")"));
    m_addSharedFolderButton = new QPushButton(qm::localized("COM_STR_SELECT_FOLDER"), m_view);
    m_addSharedFolderButton->setObjectName(QStringLiteral("addSharedFolderButton"));
    m_addSharedFolderButton->setGeometry(450, 127, 130, 26);
    connect(m_addSharedFolderButton, &QPushButton::clicked, this, &QJDMSSharedFolderContentViewController::addSharedFolder);
    m_sharedFolderTitle = new QLabel(m_view);
    m_sharedFolderTitle->setObjectName(QStringLiteral("sharedFolderTitle"));
    m_sharedFolderTitle->setGeometry(60, 158, 300, 18);
    m_sharedFolderTitle->setText(qm::localized("HTS_SID_FOLDER_PATH"));
    // A second name for the same label; setFont reaches the title through it.
    m_sharedFolderPathLabel = m_sharedFolderTitle;

    m_sharedFolderTable = new QJNoResponderTableView(m_view);
    m_sharedFolderTable->setObjectName(QStringLiteral("sharedFolderTable"));
    m_sharedFolderTable->setGeometry(20, 178, 560, 214);
    m_model = new QJDMSSharedFolderListModel(m_manager, this);
    // The model has to be set before the column widths below, as the columns do not exist until
    // then.
    m_sharedFolderTable->setModel(m_model);
    m_sharedFolderTable->horizontalHeader()->hide();
    m_sharedFolderTable->verticalHeader()->hide();
    m_sharedFolderTable->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_sharedFolderTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are never selected.
    m_sharedFolderTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_sharedFolderTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sharedFolderTable->setTextElideMode(Qt::ElideMiddle);
    m_sharedFolderTable->setColumnWidth(QJDMSSharedFolderListModel::FirstColumn, 40);
    m_sharedFolderTable->setColumnWidth(QJDMSSharedFolderListModel::SecondColumn, 410);
    // The first two columns take 40 + 410 = 450 of the table's 560 pixels; the delete column
    // stretches over what remains.
    m_sharedFolderTable->horizontalHeader()->setStretchLastSection(true);
    // Must be connected after setModel. The view then handles the reset first and discards its old
    // cell widgets, and the new ones are added afterwards. In the opposite order the view would
    // throw away the widgets just made.
    connect(m_model, &QAbstractItemModel::modelReset, this, &QJDMSSharedFolderContentViewController::rebuildRowWidgets);

    const JQCommon::MiniPopupViews popup = JQCommon::makeMiniPopupViews(
        QStringLiteral("deletFolderConfirmationText"), {QStringLiteral("deleteCancel"), QStringLiteral("deleteOk")});
    m_miniUpperView = popup.upper;
    m_miniDownView = popup.lower;
    m_deletFolderConfirmationText = popup.text;
    // The buttons come in the order of the names passed above: cancel first, then OK.
    m_deleteCancel = popup.buttons[0];
    m_deleteOk = popup.buttons[1];
    connect(m_deleteOk, &QPushButton::clicked, this, &QJDMSSharedFolderContentViewController::deleteOk);
    connect(m_deleteCancel, &QPushButton::clicked, this, &QJDMSSharedFolderContentViewController::deleteCancel);
    setFont();
}

void QJDMSSharedFolderContentViewController::setFont()
{
    const QFont regular = qm::ui::regularGuiFont(12);
    for (QWidget *w : {static_cast<QWidget *>(m_chooseContentTypeText), static_cast<QWidget *>(m_sharedFoldersText),
                       static_cast<QWidget *>(m_deletFolderConfirmationText), static_cast<QWidget *>(m_sharedFolderPathLabel),
                       static_cast<QWidget *>(m_deleteOk), static_cast<QWidget *>(m_deleteCancel)})
        w->setFont(regular);
    for (QAbstractButton *cell : m_mediaSelection->buttons())
        cell->setFont(regular);
    m_addSharedFolderButton->setFont(qm::ui::regularGuiFont(10));
}

void QJDMSSharedFolderContentViewController::awakeFromNib()
{
    JQCommon::setBackgroundColorWith(m_mediaView, 116 / 255.0, 116 / 255.0, 116 / 255.0, 1.0);
    // The choices read as radio buttons do: a hollow white circle, the chosen one with a dark dot
    // (the application's dark fields would draw the others filled and the chosen one hollow).
    for (QAbstractButton *cell : m_mediaSelection->buttons()) {
        QPalette palette = cell->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, QColor(34, 34, 34));
        // Has to follow the two-argument setColor for Base, which writes all colour groups and
        // would overwrite this disabled shade.
        palette.setColor(QPalette::Disabled, QPalette::Base, QColor(200, 200, 200));
        cell->setPalette(palette);
    }
    m_sharedFolderTable->setShowGrid(false);
    m_sharedFolderTable->setCustomAlternatingBackgroundImages(
        {qm::ui::imageNamed(QStringLiteral("listitem_bg_01")), qm::ui::imageNamed(QStringLiteral("listitem_bg_02"))});
    // The model read its paths in its constructor without a reset, so the first set of delete
    // buttons has to be made by hand.
    rebuildRowWidgets();
}

// Returns null for a tag that belongs to no button.
QRadioButton *QJDMSSharedFolderContentViewController::mediaCell(int tag) const
{
    return qobject_cast<QRadioButton *>(m_mediaSelection->button(tag));
}

// ---- rows

void QJDMSSharedFolderContentViewController::rebuildRowWidgets()
{
    // Runs after each model reset and numbers the buttons afresh. If row 1 of rows 0 to 2 is
    // deleted, the folder that was in row 2 gets a new button carrying row 1.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("ThirdColumn"));
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(4, 6, 4, 6);
        auto *remove = new QPushButton(qm::localized("COM_SID_DELETE"));
        remove->setObjectName(QStringLiteral("delete"));
        remove->setFont(qm::ui::regularGuiFont(10));
        remove->setProperty(kRowProperty, row);
        remove->setEnabled(m_enableSharedFolderTableView);
        connect(remove, &QPushButton::clicked, this, [this, remove] { aDeleteSharedFolder(remove); });
        line->addWidget(remove);
        // The table takes ownership of the cell here and with it of the button inside.
        m_sharedFolderTable->setIndexWidget(m_model->index(row, QJDMSSharedFolderListModel::ThirdColumn), cell);
    }
}

// Returns null when the row does not exist or has no widget in its third column.
QPushButton *QJDMSSharedFolderContentViewController::rowDeleteButton(int row) const
{
    QWidget *cell = m_sharedFolderTable->indexWidget(m_model->index(row, QJDMSSharedFolderListModel::ThirdColumn));
    return cell ? cell->findChild<QPushButton *>(QStringLiteral("delete")) : nullptr;
}

// ---- content type

void QJDMSSharedFolderContentViewController::restoreSettings()
{
    // A type without a button leaves the current tick as it is.
    const int type = m_manager->sourceContentType();
    if (QAbstractButton *cell = m_mediaSelection->button(type))
        cell->setChecked(true);
    m_tempContentType = type;
    // setupUI reloads the model too, but only for types 1 to 3; this call keeps the table current
    // for any other value.
    m_model->rearrangeObjects();
    setupUI(type);
    // Comes last because setupUI sets the button from the stored limit flag, while this decides
    // from the actual number of folders.
    updateAddButton(type);
}

// Handles a click on a type. The manager learns of the selection at once, but the type is
// registered only by saveContentType. Types 2 and 3 involve iTunes and so bring up the reminder
// about sharing its library.
void QJDMSSharedFolderContentViewController::contentTypeChanged(int tag)
{
    m_manager->setSelectedMediaType(tag);
    setupUI(tag);
    if (tag != 1) {
        QWidget *host = m_view ? m_view->window() : nullptr;
        ZQToastPopup::showToastPopupWithMessage(iTunesToastText(), host, true);
    }
    updateAddButton(tag);
}

void QJDMSSharedFolderContentViewController::updateAddButton(int type)
{
    // The comparison is strict: with exactly kMaxSharedFolders paths the button is already off.
    // Type 2 turns it off whatever the count.
    m_addSharedFolderButton->setEnabled(type != 2
                                        && m_manager->getMusicLibraryPathList().size() < kMaxSharedFolders);
}

// Records the type for saveContentType and switches the folder list to match. A value other than
// 1, 2 or 3 is recorded too, but leaves the list in its present state.
void QJDMSSharedFolderContentViewController::setupUI(int contentType)
{
    m_tempContentType = contentType;
    if (contentType == 1 || contentType == 3)
        enableSharedFolder(true);
    else if (contentType == 2)
        enableSharedFolder(false);
}

void QJDMSSharedFolderContentViewController::enableSharedFolder(bool on)
{
    // Must be set before setEnabledList below: that call resets the model, and rebuildRowWidgets
    // reads this flag during the reset to enable or disable the new delete buttons.
    m_enableSharedFolderTableView = on;
    m_addSharedFolderButton->setEnabled(on && !m_sharedFoldersLimitReached);
    qm::ui::setTextColor(m_sharedFolderTitle, listTextColor(on));
    m_model->setEnabledList(on);
}

void QJDMSSharedFolderContentViewController::saveContentType()
{
    m_manager->setRegisteredContentType(m_tempContentType);
}

// ---- adding

void QJDMSSharedFolderContentViewController::addSharedFolder()
{
    QFileDialog panel(m_view ? m_view->window() : nullptr);
    panel.setObjectName(QStringLiteral("folderPanel"));
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setOption(QFileDialog::ShowDirsOnly, true);
    panel.setFileMode(QFileDialog::Directory);
    panel.setWindowTitle(qm::localized("COM_STR_SELECT_FOLDER"));
    panel.setLabelText(QFileDialog::Accept, qm::localized("COM_TV_SID_OK"));
    // Where music usually is (the XDG Music folder), else the home folder; never the program's
    // working folder.
    QString start = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // The reported music location may not exist on disk, hence the check for a real directory.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    panel.setDirectory(start);
    connect(&panel, &QFileDialog::currentChanged, this, &QJDMSSharedFolderContentViewController::panelSelectionDidChange);
    if (QJDMSSettingsHooks::current().runFolderPanel(panel) != QDialog::Accepted)
        return;
    // The folder confirmed in this run, not one highlighted in an earlier one.
    const QString path = QDir::cleanPath(panel.selectedFiles().value(0));
    // An empty selection gives an empty path. Cleaning turns "/a/b/../c/" into "/a/c", and a bare
    // "./" into ".", which names no folder the user picked.
    if (path.isEmpty() || path == QLatin1String("."))
        return;
    m_manager->addMusicLibraryPath(path);
    // Reads the list back instead of appending the path, so the table shows what the manager
    // holds.
    m_model->rearrangeObjects();
}

void QJDMSSharedFolderContentViewController::panelSelectionDidChange(const QString &path)
{
    m_selectedURL = QUrl::fromLocalFile(path);
}

// ---- deleting

void QJDMSSharedFolderContentViewController::aDeleteSharedFolder(QPushButton *sender)
{
    qm::ui::ModalRunner::instance().stopModal();
    const int row = sender ? sender->property(kRowProperty).toInt() : -1;
    // Keeps the path rather than the row, because a model reset while the popup is open could put
    // another folder in that row.
    m_pathToDelete = m_model->pathAt(row);
    if (JQCommon::openMiniPopup(m_miniPopup, m_miniUpperView, m_miniDownView, qm::localized("COM_SID_DELETE"))) {
        // Lets the popup's own close lead to the same clean-up as its buttons. The observed object
        // is matched as an untyped address, so the pointer is first cast to QWidget to fix which
        // address is meant.
        m_willClose = qm::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(qm::ui::kWindowWillCloseNotification),
            static_cast<const void *>(static_cast<QWidget *>(m_miniPopup->mainWindow())), &qm::mainQueue(),
            [this](const qm::Notification &) { dropMiniPopup(); });
        qm::ui::setTextColor(m_deletFolderConfirmationText, Qt::black);
        m_deletFolderConfirmationText->setText(qm::localized("HTS_SID_DELETE_SHARED_FOLDER"));
        m_deleteOk->setText(qm::localized("COM_TV_SID_OK"));
        m_deleteCancel->setText(qm::localized("COM_SID_CANCEL"));
    }
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void QJDMSSharedFolderContentViewController::dropMiniPopup()
{
    // The observer goes first so that taking the popup down does not come back into this method
    // through the close notification.
    m_willClose.reset();
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession, {m_miniUpperView.data(), m_miniDownView.data()});
}

void QJDMSSharedFolderContentViewController::deleteOk()
{
    qm::ui::ModalRunner::instance().stopModal();
    dropMiniPopup();
    // The path is copied and the member cleared before the manager is called, so a finished
    // request leaves nothing behind for the next one.
    const QString path = m_pathToDelete;
    m_pathToDelete.clear();
    if (!path.isEmpty())
        m_manager->removeMusicLibraryPath(path);
    m_model->rearrangeObjects();
}

void QJDMSSharedFolderContentViewController::deleteCancel()
{
    qm::ui::ModalRunner::instance().stopModal();
    dropMiniPopup();
    // Forgets the path, leaving the manager and the table untouched.
    m_pathToDelete.clear();
}

void QJDMSSharedFolderContentViewController::refreshContents()
{
    m_manager->refreshContents();
}

// ---- the loader

void QJDMSSharedFolderContentViewController::showLoader()
{
    showLoadingIndicatorScheduleTimer(false, 0.0f);
}

void QJDMSSharedFolderContentViewController::hideLoader()
{
    QJCustomProgressIndicator::indicator().hideLoadingIndicator();
}

void QJDMSSharedFolderContentViewController::showLoadingIndicatorScheduleTimer(bool schedule, float interval)
{
    // Darkens the whole settings window when there is one and it is loaded. Before that its
    // background view is still null, so the page's own view is used.
    QWidget *darken = m_window && m_window->isLoaded() ? static_cast<QWidget *>(m_window->backgroundView()) : m_view.data();
    QJCustomProgressIndicator::indicator().showLoadingIndicatorWithImageNamed(QStringLiteral("icon_loading_02"), darken,
                                                                             m_view, schedule, interval);
}

void QJDMSSharedFolderContentViewController::changeAddFolderButtonStatus(bool enabled)
{
    // Remembered even while the folders are off. If the limit is lifted during the iTunes choice,
    // the button stays disabled for now, and enableSharedFolder later finds the flag cleared and
    // can turn it on.
    m_sharedFoldersLimitReached = !enabled;
    // The limit's report does not turn the button on while the iTunes choice has the folders off.
    m_addSharedFolderButton->setEnabled(enabled && m_enableSharedFolderTableView);
}
