#pragma once
// One tab of the tab strip: a toggle button 82 x 24 points whose title is drawn in the bold GUI
// font at 12 points, white at 0.6 while off (accent blue at 0.6 under the pointer) and accent blue
// while on. A title wider than the tab is cut at its end with an ellipsis (never clipped at both
// sides) and shown whole as the tab's tool tip. A tab can be dragged onto another tab of the same strip to swap the two; the drag
// carries the tab's picture as TIFF and PDF beside a private type with {"Name", "Index"}.

#include <QColor>
#include <QPushButton>
#include <QVariantMap>

#include <optional>
#include <utility>

class QMimeData;

class ZQTabBarItem;

class ZQTabBarItemDelegate
{
public:
    virtual ~ZQTabBarItemDelegate() = default;
    // The tab at place `draggedIndex` was dropped on the tab at place `targetIndex`.
    virtual void viewWithIndex(int draggedIndex, int targetIndex) = 0;
};

namespace ZQTabBarKeys {
inline constexpr const char *kNormalTextColor = "ZQTabBarItemNormalTextColorKey";
inline constexpr const char *kSelectedTextColor = "ZQTabBarItemSelectedTextColorKey";
inline constexpr const char *kNormalItemImage = "ZQTabBarNormalItemImageKey";
inline constexpr const char *kSelectedItemImage = "ZQTabBarSelectedItemImageKey";
inline constexpr const char *kHoverItemImage = "ZQTabBarHoverItemImageKey";
} // namespace ZQTabBarKeys

class ZQTabBarItem : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 82;
    static constexpr int kHeight = 24;
    // A title wider than this makes the drag picture follow the title's width.
    static constexpr int kImageTitleLimit = 73;
    // Room kept free at each side of a title cut to fit.
    static constexpr int kTitleMargin = 3;

    // The private drag type of a tab, shared with the speaker views' drop target.
    static QString dragMimeType();
    // {"Name", "Index"} of a tab payload; nothing for data that is not one.
    static std::optional<std::pair<QString, int>> decodePayload(const QByteArray &data);
    static QByteArray encodePayload(const QString &name, int index);

    explicit ZQTabBarItem(const QRect &frame = QRect(0, 0, kWidth, kHeight), QWidget *parent = nullptr);

    QString mTitle() const { return m_title; }
    // A null title is ignored.
    void setTitle(const QString &title);
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    QColor normalTextColor() const { return m_normalTextColor; }
    void setNormalTextColor(const QColor &color);
    QColor selectedTextColor() const { return m_selectedTextColor; }
    void setSelectedTextColor(const QColor &color);
    // The colour the title is drawn in now.
    QColor currentTextColor() const { return isChecked() ? m_selectedTextColor : m_normalTextColor; }
    ZQTabBarItemDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQTabBarItemDelegate *delegate) { m_delegate = delegate; }

    int widthOfString() const;
    // The title as drawn: whole when it fits the tab, else cut at its end with an ellipsis.
    QString shownTitle() const;
    QSize itemImageSize() const;
    void customizeTabBarItemWithAttributes(const QVariantMap &attributes);
    // The tab as it looks now.
    QImage imageRepresentation();
    // The data a drag offers, produced when a type is asked for.
    QMimeData *makeDragData();
    // A drop: taken only from a drag started in this process (`source` set) whose tab payload
    // reads; a different index asks the delegate to swap. True when taken.
    bool performDragOperation(const QObject *source, const QMimeData *data);

    static QColor offColor();
    static QColor hoverColor();
    static QColor onColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The whole title as tool tip while it is cut.
    void refreshToolTip();

    QString m_title;
    int m_index = 0;
    int m_position = 0;
    QColor m_normalTextColor;
    QColor m_selectedTextColor;
    ZQTabBarItemDelegate *m_delegate = nullptr;
    QPoint m_pressPoint;
    bool m_pressed = false;
};
