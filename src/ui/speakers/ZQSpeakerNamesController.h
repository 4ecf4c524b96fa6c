#pragma once
// The room-name presets a speaker can be named after, and the drop-down under a speaker row's name
// field that offers them while the user renames the speaker.
//
// The table (class operations) is also read by the speaker-name answer handler on a connection's
// receive thread; it reads only resources and builds a fresh table per call. The drop-down is
// main thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QListWidget;
class ZQDefaultSpeakerName;

class ZQSpeakerNamesControllerDelegate
{
public:
    virtual ~ZQSpeakerNamesControllerDelegate() = default;
    // The user chose the preset named `name`.
    virtual void speakerNameDidSelect(const QString &name) = 0;
};

// The drop-down's view: knows whether the pointer is over it.
class ZQSpeakerNamesView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool isMouseOver() const { return m_isMouseOver; }
    // Starts over with the pointer outside; the area is the view's own rectangle of `size`.
    void updateTrackingArea(const QSize &size);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_isMouseOver = false;
};

class ZQSpeakerNamesController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kDropDownHeight = 100;
    static inline const QString kCellIdentifier = QStringLiteral("ZQSpeakerNameCellIdentifier");

    explicit ZQSpeakerNamesController(QObject *parent = nullptr);
    ~ZQSpeakerNamesController() override;

    // ---- the preset table
    // The ten presets in their order, names localised now.
    static QList<std::shared_ptr<ZQDefaultSpeakerName>> defaultSpeakerNamesList();
    // 0…8 for the first nine presets' names (letter case ignored), 9 for anything else.
    static int iconNumberByName(const QString &name);
    // The preset named exactly `name`, else a new entry with the generic picture (any thread).
    static std::shared_ptr<ZQDefaultSpeakerName> defaultImageNameFromName(const QString &name);
    // The same over this controller's table, ignoring letter case (the row's picture).
    std::shared_ptr<ZQDefaultSpeakerName> defaultImageNameFromNameIgnoringCase(const QString &name);
    // Built on first read and kept.
    const QList<std::shared_ptr<ZQDefaultSpeakerName>> &speakerNames();

    // ---- the drop-down
    // Clears the selection and shows the list in `host` at `rect` (host coordinates).
    void showInView(QWidget *host, const QRect &rect, ZQSpeakerNamesControllerDelegate *delegate);
    void hide();
    bool isMouseOver() const;
    ZQSpeakerNamesView *view() const { return m_view; }
    QListWidget *tableView() const { return m_tableView; }

private:
    void tableViewSelectionDidChange();

    QPointer<ZQSpeakerNamesView> m_view; // owned; without a host it has no parent
    QListWidget *m_tableView = nullptr;
    ZQSpeakerNamesControllerDelegate *m_delegate = nullptr;
    QList<std::shared_ptr<ZQDefaultSpeakerName>> m_speakerNames;
    bool m_namesBuilt = false;
};
