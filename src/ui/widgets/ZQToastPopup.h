#pragma once
// The transient message of the application: a dark rounded plate with a text in the middle of a
// host view, which fades in and closes itself after a few seconds. The toast covers the host but
// takes the pointer only on its plate. Main thread only.

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class ZQCustomColorView;

class ZQToastPopup : public QWidget
{
    Q_OBJECT
public:
    static constexpr long long kToastTag = 100500;
    static constexpr int kPlainLifeMs = 4000;
    static constexpr int kFromModelLifeMs = 3000;
    static constexpr int kFadeInMs = 1500;
    static constexpr int kFadeOutMs = 500;
    // Between the plate and the host's edges.
    static constexpr int kMargin = 12;

    // Built from the interface file named after the class; styled.
    ZQToastPopup();

    static void showToastPopupWithMessage(const QString &message, QWidget *host);
    static void showToastPopupWithMessage(const QString &message, QWidget *host, bool fromModel);
    // YES when the view or any view below it carries the toast tag.
    static bool isToastPresentedOnView(QWidget *view);

    void closeToast();
    void closeToastPopupAnimated(bool animated);
    long long tag() const { return kToastTag; }

    QLabel *label() const { return m_label; }
    ZQCustomColorView *backgroundView() const { return m_backgroundView; }
    QPushButton *closeButton() const { return m_closeButton; }
    bool isFromModel() const { return m_isFromModel; }
    void setIsFromModel(bool fromModel) { m_isFromModel = fromModel; }
    // The plate's opacity, which is what fades.
    double plateOpacity() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void show(const QString &message, QWidget *host, bool fromModelForm, bool fromModel);

    QLabel *m_label = nullptr;
    ZQCustomColorView *m_backgroundView = nullptr;
    QPushButton *m_closeButton = nullptr;
    QGraphicsOpacityEffect *m_plateOpacity = nullptr;
    bool m_isFromModel = false;
};
