#pragma once
// The base of the speaker dialogs that open from the speaker bar: a window controller that keeps
// the device record of the speaker it works on, refreshes on update(), and reports to a delegate.

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class ZQSpeakerListDialogController : public QObject
{
    Q_OBJECT
public:
    explicit ZQSpeakerListDialogController(QObject *parent = nullptr) : QObject(parent) {}
    ~ZQSpeakerListDialogController() override { delete m_window.data(); }

    QWidget *window() const { return m_window; }
    QVariantMap speakerInfo() const { return m_speakerInfo; }
    void setSpeakerInfo(const QVariantMap &info) { m_speakerInfo = info; }
    // Refreshes what the dialog shows.
    virtual void update() {}
    // Not owned; a subclass reads it as its own delegate interface.
    QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }

protected:
    // Takes ownership of the window.
    void setWindow(QWidget *window) { m_window = window; }

private:
    QPointer<QWidget> m_window;
    QVariantMap m_speakerInfo;
    QPointer<QObject> m_delegate;
};
