#pragma once
// The one manager of window sheets and alert sheets: it shows a sheet window-modal on its parent,
// remembers what is shown and calls the caller's completion with the sheet's return code.
// Return codes: alert buttons give 1000, 1001, 1002… in the order they were added (through
// addAlertButton); a sheet ended from outside by removeSheet gives -1000.
// Escape typed in a sheet whose parent is a ZQWindow is handed to that window, which ends the
// current sheet through removeSheet.

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QDialog;
class QMessageBox;
class QWidget;

class TQVSheetManager : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(qint64 returnCode)>;

    static constexpr qint64 kReturnStop = -1000;
    static constexpr qint64 kFirstButtonReturn = 1000;

    static TQVSheetManager *instance();

    static void beginAlertSheet(QMessageBox *alert, QWidget *parent, Completion completion);
    static void beginSheet(QDialog *sheet, QWidget *parent, Completion completion);
    // Ends the sheet with -1000 and hides it; `parent` is not used. No sheet: nothing happens.
    static void removeSheet(QWidget *sheet, QWidget *parent);

    static QMessageBox *getModalAlert();
    static QDialog *getModalSheet();
    static QWidget *getParentSheet();

    // Adds a button to an alert whose return code follows the order of adding: 1000 for the first.
    static QAbstractButton *addAlertButton(QMessageBox *alert, const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    void watch(QDialog *dialog, bool asAlert);
    void didEndSheet(QDialog *sheet, qint64 returnCode);
    void didEndAlertSheet(QMessageBox *alert, qint64 returnCode);
    void finish(QDialog *ended, qint64 returnCode);
    static qint64 alertReturnCode(QMessageBox *alert, int result);

    Completion m_completion;
    QPointer<QDialog> m_sheet;
    QPointer<QMessageBox> m_alertSheet;
    QPointer<QWidget> m_parentSheet;
    QPointer<QDialog> m_removing; // the sheet removeSheet is ending, so its end reports -1000
};
