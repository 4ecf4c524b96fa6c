/*
 * Splits the page into a table model, which holds the folder paths as strings, and a controller
 * that holds the widgets around it. The controller is a QObject, not a widget: view() hands out
 * the page's widget, which is held weakly. Model and controller each keep a shared pointer to the
 * manager, so it stays alive as long as either holds it. Removing a folder is spread over separate
 * calls, aDeleteSharedFolder() and then deleteOk() or deleteCancel(), so what they share, such as
 * the path and the popup with its modal session, lives in members.
 */
#pragma once
// The second page of the media-server settings window: the content type (shared folders, the
// iTunes library or both) and the list of shared folders (at most 10) with a delete button on
// each row and an add button that opens the folder panel. The page keeps no list of its own:
// every change goes to the manager, whose loader delegate the page is. Main thread only.

#include "mediahost/QJDMSManager.h"
#include "mediahost/QJDMSManagerDelegate.h"
#include "platform/NotificationCenter.h"
#include "ui/platform/ModalRunner.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QButtonGroup;
class QFileDialog;
class QLabel;
class QPushButton;
class QRadioButton;
class QJBackgroundView;
class QJDMSSelectFolderWindowController;
class QJDMSSettingsWindowController;
class QJNoResponderTableView;
class ZQMiniPopupController;

// The manager's shared folders, one path a row.
class QJDMSSharedFolderListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // ColumnCount stays last: the columns count from 0, so its value, 3, is their number. A new
    // column goes in before it.
    enum Column { FirstColumn, SecondColumn, ThirdColumn, ColumnCount };
    explicit QJDMSSharedFolderListModel(std::shared_ptr<QJDMSManager> manager, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // Unlike the base declaration, this one gives `role` no default, so a call through this type
    // has to name the role.
    QVariant data(const QModelIndex &index, int role) const override;
    void rearrangeObjects();
    QString pathAt(int row) const;
    void setEnabledList(bool enabled);

private:
    std::shared_ptr<QJDMSManager> m_manager;
    // Plain strings held beside the manager: a change made in the manager does not show here until
    // the list is filled again.
    QStringList m_paths;
    bool m_enabled = true;
};

// QObject has to stay the first base, because moc requires it when a class inherits from several.
class QJDMSSharedFolderContentViewController : public QObject, public DMSUILoaderDelegate
{
    Q_OBJECT
public:
    static constexpr int kMaxSharedFolders = 10;
    static constexpr int kRowHeight = 40;
    // The toast for the iTunes cells.
    static QString iTunesToastText();

    QJDMSSharedFolderContentViewController(std::shared_ptr<QJDMSManager> manager, QJDMSSettingsWindowController *window,
                                           QObject *parent = nullptr);
    // Defined out of line because the unique_ptr members point to classes that are only forward
    // declared here. Their deletion needs the full types, which the implementing file must
    // include.
    ~QJDMSSharedFolderContentViewController() override;

    QWidget *view() const { return m_view; }
    void loadView();
    void awakeFromNib();
    void setFont();

    void restoreSettings();
    void contentTypeChanged(int tag);
    void setupUI(int contentType);
    void enableSharedFolder(bool on);
    void saveContentType();
    void addSharedFolder();
    void panelSelectionDidChange(const QString &path);
    void aDeleteSharedFolder(QPushButton *sender);
    void deleteOk();
    void deleteCancel();
    void refreshContents();

    // ---- DMSUILoaderDelegate
    void showLoader() override;
    void hideLoader() override;
    void changeAddFolderButtonStatus(bool enabled) override;
    void showLoadingIndicatorScheduleTimer(bool schedule, float interval);

    // ---- outlets and state
    int tempContentType() const { return m_tempContentType; }
    bool enableSharedFolderTableView() const { return m_enableSharedFolderTableView; }
    bool sharedFoldersLimitReached() const { return m_sharedFoldersLimitReached; }
    QUrl selectedURL() const { return m_selectedURL; }
    QButtonGroup *mediaSelection() const { return m_mediaSelection; }
    QRadioButton *mediaCell(int tag) const;
    QPushButton *addSharedFolderButton() const { return m_addSharedFolderButton; }
    QJNoResponderTableView *sharedFolderTable() const { return m_sharedFolderTable; }
    QJDMSSharedFolderListModel *arrayController() const { return m_model; }
    QLabel *sharedFolderTitle() const { return m_sharedFolderTitle; }
    QLabel *deletFolderConfirmationText() const { return m_deletFolderConfirmationText; }
    QPushButton *deleteOkButton() const { return m_deleteOk; }
    QPushButton *deleteCancelButton() const { return m_deleteCancel; }
    // Lent, not given: the unique_ptr keeps ownership, so the pointer is good only until the popup
    // is replaced or dropped.
    ZQMiniPopupController *miniPopupController() const { return m_miniPopup.get(); }
    QJDMSSelectFolderWindowController *selectFolderWindowController() const { return m_selectFolderWindowController.get(); }
    QPushButton *rowDeleteButton(int row) const;
    QString pathToDelete() const { return m_pathToDelete; }

private:
    void rebuildRowWidgets();
    void updateAddButton(int type);
    void dropMiniPopup();

    std::shared_ptr<QJDMSManager> m_manager;
    // Not owned, and without an initializer here, so the constructor has to set it.
    QJDMSSettingsWindowController *m_window;
    QPointer<QWidget> m_view;
    int m_tempContentType = 1;
    bool m_enableSharedFolderTableView = true;
    bool m_sharedFoldersLimitReached = false;
    QUrl m_selectedURL;
    // A path and not a row number, so it still names the same folder if the rows shift between the
    // click and the answer.
    QString m_pathToDelete;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_popupSession = 0;
    std::unique_ptr<QJDMSSelectFolderWindowController> m_selectFolderWindowController;
    QJDMSSharedFolderListModel *m_model = nullptr;
    QJNoResponderTableView *m_sharedFolderTable = nullptr;
    QJBackgroundView *m_backgroundView = nullptr;
    QButtonGroup *m_mediaSelection = nullptr;
    QWidget *m_mediaView = nullptr;
    QPushButton *m_addSharedFolderButton = nullptr;
    QLabel *m_sharedFolderTitle = nullptr;
    QLabel *m_sharedFolderPathLabel = nullptr;
    QLabel *m_chooseContentTypeText = nullptr;
    QLabel *m_sharedFoldersText = nullptr;
    QLabel *m_deletFolderConfirmationText = nullptr;
    // These two turn null by themselves when their widgets are destroyed. The raw button pointers
    // below do not, so they must be reset by hand whenever the widgets go.
    QPointer<QWidget> m_miniUpperView;
    QPointer<QWidget> m_miniDownView;
    QPushButton *m_deleteOk = nullptr;
    QPushButton *m_deleteCancel = nullptr;
    // Members are destroyed in reverse order, so the token goes first, while everything declared
    // above it still exists. Keep it last.
    qm::ObserverToken m_willClose;
};
