/*
 * Shows dialogs and message boxes as window-modal sheets and reports how each ended through a
 * completion. A begin call stores the sheet, its parent and the completion in the one shared
 * instance, then watch hooks the dialog's finished signal and its key presses. When the dialog
 * finishes, its result becomes a return code, the stored pointers are cleared and finish calls the
 * completion. Both kinds of sheet share one completion slot, so a later begin replaces the earlier
 * completion.
 */
#include "ui/widgets/TQVSheetManager.h"

#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr char kAlertCodeProperty[] = "qm_alertReturnCode";
constexpr char kWatchedProperty[] = "qm_sheetWatched";

TQVSheetManager *g_instance = nullptr;

} // namespace

TQVSheetManager *TQVSheetManager::instance()
{
    // Main thread only, like every view: no lock needed around the creation.
    if (!g_instance)
        g_instance = new TQVSheetManager(qApp);
    return g_instance;
}

QAbstractButton *TQVSheetManager::addAlertButton(QMessageBox *alert, const QString &title)
{
    // An unset property reads as 0, so the first button gets kFirstButtonReturn, the second that
    // plus 1, and so on. The code is stored on the button and does not depend on where the alert
    // places it.
    const int index = alert->property("qm_alertButtonCount").toInt();
    alert->setProperty("qm_alertButtonCount", index + 1);
    QPushButton *button = alert->addButton(title, QMessageBox::AcceptRole);
    button->setProperty(kAlertCodeProperty, kFirstButtonReturn + index);
    if (index == 0)
        alert->setDefaultButton(button);
    return button;
}

void TQVSheetManager::watch(QDialog *dialog, bool asAlert)
{
    // One end report per begin: a sheet begun again while it is shown keeps its one report.
    if (dialog->property(kWatchedProperty).toBool())
        return;
    dialog->setProperty(kWatchedProperty, true);
    dialog->installEventFilter(this);
    connect(
        dialog, &QDialog::finished, this,
        [this, dialog, asAlert](int result) {
            // The mark and filter go before the report, so a completion can begin the same dialog
            // again and have it watched afresh.
            dialog->setProperty(kWatchedProperty, false);
            dialog->removeEventFilter(this);
            if (asAlert)
                didEndAlertSheet(static_cast<QMessageBox *>(dialog), alertReturnCode(static_cast<QMessageBox *>(dialog), result));
            else
                didEndSheet(dialog, m_removing == dialog ? kReturnStop : qint64(result));
        },
        Qt::SingleShotConnection);
}

void TQVSheetManager::beginAlertSheet(QMessageBox *alert, QWidget *parent, Completion completion)
{
    if (!alert)
        return;
    TQVSheetManager *m = instance();
    m->m_alertSheet = alert;
    m->m_parentSheet = parent;
    m->m_completion = std::move(completion);
    // setParent resets the window flags and hides the widget, so the flags are passed along and
    // show comes afterwards.
    if (parent && alert->parentWidget() != parent)
        alert->setParent(parent, alert->windowFlags() | Qt::Sheet);
    // Modality has to be set before the window is shown; Qt ignores a change while it is visible.
    alert->setWindowModality(Qt::WindowModal);
    m->watch(alert, true);
    alert->show();
}

void TQVSheetManager::beginSheet(QDialog *sheet, QWidget *parent, Completion completion)
{
    if (!sheet)
        return;
    TQVSheetManager *m = instance();
    m->m_sheet = sheet;
    m->m_parentSheet = parent;
    m->m_completion = std::move(completion);
    if (parent && sheet->parentWidget() != parent)
        sheet->setParent(parent, sheet->windowFlags() | Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    m->watch(sheet, false);
    sheet->show();
}

void TQVSheetManager::removeSheet(QWidget *sheet, QWidget *)
{
    if (!sheet)
        return;
    auto *dialog = qobject_cast<QDialog *>(sheet);
    // Something that is no dialog, or is not on screen, is only hidden; no completion is called.
    if (!dialog || !dialog->isVisible()) {
        sheet->hide();
        return;
    }
    TQVSheetManager *m = instance();
    // done emits finished before it returns, and the handler reads this mark to report
    // kReturnStop, so it must be set first.
    m->m_removing = dialog;
    dialog->done(int(kReturnStop));
    // The completion may have removed another sheet meanwhile and changed the mark; only this
    // call's own mark is cleared.
    if (m->m_removing == dialog)
        m->m_removing = nullptr;
}

qint64 TQVSheetManager::alertReturnCode(QMessageBox *alert, int result)
{
    // Comes before the clicked button, so removal by code is reported as kReturnStop in any case.
    if (instance()->m_removing == alert)
        return kReturnStop;
    if (QAbstractButton *clicked = alert->clickedButton()) {
        const QVariant code = clicked->property(kAlertCodeProperty);
        if (code.isValid())
            return code.toLongLong();
        // Standard buttons count in the order the alert lays them out.
        const int index = int(alert->buttons().indexOf(clicked));
        // A button without a stored code that is third in the list gives kFirstButtonReturn + 2.
        if (index >= 0)
            return kFirstButtonReturn + index;
    }
    // Reached when no listed button was clicked; the dialog's own result is passed on.
    return result;
}

void TQVSheetManager::didEndSheet(QDialog *sheet, qint64 returnCode)
{
    // Cleared before finish, so the completion sees no current sheet and the pointers of one it
    // begins are not wiped afterwards.
    m_parentSheet = nullptr;
    m_sheet = nullptr;
    finish(sheet, returnCode);
}

void TQVSheetManager::didEndAlertSheet(QMessageBox *alert, qint64 returnCode)
{
    m_parentSheet = nullptr;
    m_alertSheet = nullptr;
    finish(alert, returnCode);
}

void TQVSheetManager::finish(QDialog *ended, qint64 returnCode)
{
    // Ordered out; a dialog that ends has already hidden itself, so this never ends it twice.
    ended->hide();
    if (m_completion) {
        // The call runs on a copy because the completion may begin another sheet, which overwrites
        // the member during the call.
        const Completion completion = m_completion; // stays stored until the next sheet replaces it
        completion(returnCode);
    }
}

QMessageBox *TQVSheetManager::getModalAlert()
{
    // Reads the pointer directly, so merely asking does not create the manager.
    return g_instance ? g_instance->m_alertSheet.data() : nullptr;
}

QDialog *TQVSheetManager::getModalSheet()
{
    return g_instance ? g_instance->m_sheet.data() : nullptr;
}

QWidget *TQVSheetManager::getParentSheet()
{
    return g_instance ? g_instance->m_parentSheet.data() : nullptr;
}

bool TQVSheetManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape)
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    QWidget *parent = dialog ? dialog->parentWidget() : nullptr;
    auto *window = parent ? qobject_cast<ZQWindow *>(parent->window()) : nullptr;
    // Without a ZQWindow above the parent, the event goes on to the dialog.
    if (!window)
        return false; // the dialog's own Escape handling
    window->keyDown(key);
    // Consumes the key, so the dialog does not also reject itself; what Escape does is left to the
    // window's keyDown.
    return true;
}
