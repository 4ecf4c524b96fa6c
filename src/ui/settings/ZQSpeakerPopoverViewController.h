#pragma once
// A pop-over's list of every speaker: a click tells the delegate which speaker was chosen and
// closes the pop-over. Its row (ZQSpeakerPopoverCell: the speaker's icon and name) is also the
// row of the alarm editor's speaker list.
//
// Rows are drawn from a snapshot of the speakers list taken at each reload (the list follows
// kZQSpeakerListDidUpdate); a click is checked against that snapshot, so it always names the
// speaker the row showed. Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/platform/ArrowlessPopover.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class ZQSpeaker;

class ZQSpeakerPopoverCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kCellIdentifier[] = "kCellIdentifier";
    static constexpr int kHeight = 40;
    static constexpr int kNameWidth = 200;

    explicit ZQSpeakerPopoverCell(QWidget *parent = nullptr);

    QLabel *imageView() const { return m_imageView; }
    QLabel *textField() const { return m_textField; }
    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker.lock(); }
    // The speaker's icon and name, the name cut at the end.
    void fill(const std::shared_ptr<ZQSpeaker> &speaker);
    // Painted under the row; none leaves it clear.
    void setBackgroundImage(const QString &name);

    // Fills `table` with one row per speaker; `style` dresses each row after it is filled.
    using Style = std::function<void(ZQSpeakerPopoverCell &cell, int row)>;
    static void reloadTable(QListWidget *table, const QList<std::shared_ptr<ZQSpeaker>> &speakers,
                            const Style &style = {});
    static ZQSpeakerPopoverCell *cellAt(QListWidget *table, int row);
    // The speakers of the installed registry (ZQSpeakerListDialogController::speakers), in order.
    static QList<std::shared_ptr<ZQSpeaker>> speakersList();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::weak_ptr<ZQSpeaker> m_speaker;
    QLabel *m_imageView;
    QLabel *m_textField;
    QImage m_background;
};

class ZQSpeakerPopoverDelegate
{
public:
    virtual ~ZQSpeakerPopoverDelegate() = default;
    virtual void speakerSelected(const std::shared_ptr<ZQSpeaker> &speaker) = 0;
};

class ZQSpeakerPopoverViewController : public QObject
{
    Q_OBJECT
public:
    explicit ZQSpeakerPopoverViewController(QObject *parent = nullptr);
    ~ZQSpeakerPopoverViewController() override;

    QWidget *view() const { return m_view; }
    QListWidget *tableView() const { return m_tableView; }
    // Told only when it adopts ZQSpeakerPopoverDelegate.
    void setSpeakerPopoverDelegate(QObject *delegate) { m_speakerPopoverDelegate = delegate; }
    qm::ui::ArrowlessPopover *popoverVieController() const { return m_popoverVieController; }
    void setPopoverVieController(qm::ui::ArrowlessPopover *popover) { m_popoverVieController = popover; }
    QList<std::shared_ptr<ZQSpeaker>> speakers() const { return m_speakers; }

    void reloadTable();
    // A click on `row`: the delegate hears of its speaker and the pop-over closes; the row is
    // deselected in every case.
    void tableViewSelectionDidChange(int row);
    void closePopover();

private:
    void loadView();

    QPointer<QWidget> m_view;
    QListWidget *m_tableView = nullptr;
    QPointer<QObject> m_speakerPopoverDelegate;
    QPointer<qm::ui::ArrowlessPopover> m_popoverVieController;
    QList<std::shared_ptr<ZQSpeaker>> m_speakers;
    qm::ObserverToken m_listToken;
};
