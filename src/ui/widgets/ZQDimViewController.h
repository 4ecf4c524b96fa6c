#pragma once
// Darkening a view while a question or notice is in front of it, the application-wide modal mini
// pop-up that dims the main window while it is loaded, and the content of in-window modal panels.
// Main thread only.

#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;


// Stands over the whole of its parent, outside the parent's layout (which it would otherwise
// push aside or be squeezed by), and follows the parent's size.
class ZQDimView : public ZQUserInteractionDisabledView
{
    Q_OBJECT
public:
    using ZQUserInteractionDisabledView::ZQUserInteractionDisabledView;
    // Covers its parent (below a menu bar along the parent's top) and follows its size.
    void coverParent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect coveredRect() const;
};

class ZQDimViewController
{
public:
    ZQDimViewController() = delete;
    // Removes the view's dim views (on the next queue turn), then covers it with a new one.
    static ZQDimView *presentLoaderOnView(QWidget *view);
    static ZQDimView *presentLoaderOnViewWithLoadingImage(QWidget *view);
    // Every dim view among the direct subviews goes, on the next turn of the main queue.
    static void removeLoaderFromView(QWidget *view);
    static void removelayer(QWidget *view);
    static QWidget *loadingImageViewWithSize(QSize size);
    static QString rotatingAnimationKey() { return QStringLiteral("rotatingAnimation"); }
};

// Escape closes the pop-up as its close button does; Return and Enter click the focused button,
// else the visible, enabled default button (setDefault(true)) its content marks. Shown, it takes
// the keyboard: focus in its first text field, else on that default button, else its first
// control. It stays over the window
// that was active when it was made.
class ZQMiniPopupController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 360;

    explicit ZQMiniPopupController(QObject *parent = nullptr);
    // Takes the dimming of the main window away.
    ~ZQMiniPopupController() override;

    // The window the pop-up dims; the active window when none was set.
    static void setApplicationMainWindow(QWidget *window);
    static QWidget *applicationMainWindow();
    // The main window's content view (the window itself when it has none).
    static QWidget *mainContentView();
    // The pop-ups' plate: a box in a grey line, which keeps a white pop-up apart from a white window.
    static QFrame *makePlate();

    void windowDidLoad();
    void setTitle(const QString &title);
    void setSubTitle(const QString &subTitle);
    void closeWindow();

    QString contentText() const { return m_contentText; }
    void setContentText(const QString &text) { m_contentText = text; }
    QString firstButtonText() const { return m_firstButtonText; }
    void setFirstButtonText(const QString &text) { m_firstButtonText = text; }
    QString secondButtonText() const { return m_secondButtonText; }
    void setSecondButtonText(const QString &text) { m_secondButtonText = text; }
    QWidget *mainView() const { return m_mainView; }
    QWidget *miniUpperView() const { return m_miniUpperView; }
    QWidget *miniDownView() const { return m_miniDownView; }
    ZQWindowWithoutTitleBar *mainWindow() const { return m_mainWindow; }
    QLabel *miniPopupTitle() const { return m_miniPopupTitle; }
    QLabel *miniPopupSubTitle() const { return m_miniPopupSubTitle; }
    QPushButton *closeButton() const { return m_closeButton; }
    // The button Return takes when no other button has the focus, or nullptr.
    QPushButton *defaultButton() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_contentText;
    QString m_firstButtonText;
    QString m_secondButtonText;
    QPointer<ZQWindowWithoutTitleBar> m_mainWindow;
    QWidget *m_mainView = nullptr;
    QWidget *m_miniUpperView = nullptr;
    QWidget *m_miniDownView = nullptr;
    QLabel *m_miniPopupTitle = nullptr;
    QLabel *m_miniPopupSubTitle = nullptr;
    QPushButton *m_closeButton = nullptr;
};

class ZQBaseModelPopupViewController : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(bool confirmed)>;
    explicit ZQBaseModelPopupViewController(QObject *parent = nullptr);
    ~ZQBaseModelPopupViewController() override;

    QWidget *view() const { return m_view; }
    virtual void viewDidLoad();
    void okeyButton();
    void cancelButton();

    Completion completion() const { return m_completion; }
    void setCompletion(Completion completion) { m_completion = std::move(completion); }
    ZQCustomColorView *contentView() const { return m_contentView; }
    ZQCustomColorView *titleView() const { return m_titleView; }

protected:
    QPointer<QWidget> m_view;
    ZQCustomColorView *m_titleView = nullptr;
    ZQCustomColorView *m_contentView = nullptr;

private:
    Completion m_completion;
};

class ZQPopupTextInfoViewController : public ZQBaseModelPopupViewController
{
    Q_OBJECT
public:
    using ZQBaseModelPopupViewController::ZQBaseModelPopupViewController;
    void viewDidLoad() override;

    QString titleText() const { return m_titleText; }
    void setTitleText(const QString &text) { m_titleText = text; }
    QString infoText() const { return m_infoText; }
    void setInfoText(const QString &text) { m_infoText = text; }
    QLabel *titleTextField() const { return m_titleTextField; }
    QLabel *descTextField() const { return m_descTextField; }
    // Confirms (okeyButton); made with the fields.
    QPushButton *okButton() const { return m_okButton; }

private:
    QString m_titleText;
    QString m_infoText;
    QLabel *m_titleTextField = nullptr;
    QLabel *m_descTextField = nullptr;
    QPushButton *m_okButton = nullptr;
};
