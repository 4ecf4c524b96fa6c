#pragma once
// The input chooser: a window listing a speaker's inputs (its network input, its connectors and
// the AV devices on its HDMI chain that it may play from), one 63-point row each with the input's
// name, status line, icon and an on/off light. A click marks a row; Change sends the speaker the
// command that switches to the marked input ("UICSetFunc" with its function mode, or
// "UICSetAcmMode" for an AV device), clears its now-playing item and closes the window. Without
// a marked row Change does nothing.
//
// The list depends on the speaker's type and on whether it is grouped (fillSourcesList). The mark
// follows the speaker's current input whenever it reports a new input function or ACM mode; a
// rebuilt list (the AV devices changed) keeps the mark on the same input, or clears it.
//
// The speaker list keeps one chooser for every speaker: each opening (setSpeakerInfo, update,
// runModal) rebuilds the list and moves the observers to the new speaker.
//
// Main thread only; the speaker's notifications are handled on the main queue.

#include "platform/NotificationCenter.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class ZQAVSpeakerSource;
class ZQCommonButton;
class ZQSpeakerSource;
class ZQWindow;

namespace Ui {
class ZQSpeakerSourceController;
class ZQSpeakerSourceCell;
}

// One row of the chooser.
class ZQSpeakerSourceCell : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("ZQSpeakerSourceCellIdentifier");

    explicit ZQSpeakerSourceCell(QWidget *parent = nullptr);
    ~ZQSpeakerSourceCell() override;

    QLabel *title() const;
    QLabel *descriptionText() const;
    QLabel *icon() const;
    QLabel *indicator() const;
    // The image name the indicator shows.
    QString indicatorImageName() const { return m_indicatorImageName; }
    void setIndicatorImageName(const QString &name);

protected:
    // The texts take the row's width up to the indicator at its right end.
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::ZQSpeakerSourceCell> m_ui;
    QString m_indicatorImageName;
};

class ZQSpeakerSourceController : public ZQSpeakerListDialogController
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 63;

    explicit ZQSpeakerSourceController(QObject *parent = nullptr);
    ~ZQSpeakerSourceController() override;

    // Rebuilds the list, observes the current speaker, marks its input, sets the title, reloads.
    void update() override;
    // "<name> sources", on the main queue.
    void updateTitle() override;

    QList<std::shared_ptr<ZQSpeakerSource>> sources() const { return m_sources; }
    int selectedRow() const { return m_selectedRow; }
    // Marks a row (as a click does) and reloads; -1 clears the mark.
    void selectRowAt(int row);
    // The AV devices of the speaker that no grouped speaker plays from, in the speaker's order.
    QList<std::shared_ptr<ZQAVSpeakerSource>> availableAVSources() const;
    void fillSourcesList();
    // Marks the row of the speaker's current input.
    void selectRow();
    // The first row that is `source` itself or, unless its sub mode is "device", has its function
    // mode; -1 for none.
    int rowIndexFromSpeakerSource(const std::shared_ptr<ZQSpeakerSource> &source) const;
    void reloadSpeakerSourcesList();
    // Applies the marked row and closes the window; nothing without a marked row.
    void changeSource();

    QListWidget *sourcesTableView() const { return m_sourcesTableView; }
    ZQCommonButton *changeButton() const { return m_changeButton; }
    ZQSpeakerSourceCell *rowView(int row) const;
    ZQWindow *sourceWindow() const { return m_window; }

protected:
    void windowDidLoad() override;

private:
    void changeNotificationsObserver();
    void speakerDidDisconnect();
    void currentFunctionDidChange();
    void AVSourcesListDidUpdate();
    void reloadNow();
    void updateCell(ZQSpeakerSourceCell *cell, const std::shared_ptr<ZQSpeakerSource> &source, bool isSelected);

    std::unique_ptr<Ui::ZQSpeakerSourceController> m_ui;
    ZQWindow *m_window = nullptr;
    QListWidget *m_sourcesTableView = nullptr;
    ZQCommonButton *m_changeButton = nullptr;
    QList<std::shared_ptr<ZQSpeakerSource>> m_sources;
    int m_selectedRow = -1;
    std::vector<qm::ObserverToken> m_tokens;
};
