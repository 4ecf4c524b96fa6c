#pragma once
// A one-line label whose text, when wider than the view, runs to the left like a marquee with a
// second copy 15 points behind; an optional search term is highlighted and underlined. All
// scrolling views share one 0.1 s timer on the dispatch clock. Main thread only.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class ZQScrollingTextView : public QWidget
{
    Q_OBJECT
    // What it shows, for assistive tools and a robot user.
    Q_PROPERTY(QString text READ text)
public:
    static constexpr int kTickMs = 100;
    static constexpr double kGap = 15;

    explicit ZQScrollingTextView(QWidget *parent = nullptr);
    // Leaves the shared list.
    ~ZQScrollingTextView() override;

    void setText(const QString &text);
    void setText(const QString &text, const QString &subString);
    // Styles the text (colour, font, the highlighted search term) and measures it; a null text is ignored.
    void setAttributedString(const QString &string);
    QString text() const { return m_text; }
    QString subString() const { return m_subString; }
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    QColor subStringTextColor() const { return m_subStringColor; }
    void setTextFont(const QFont &font);
    void setSubStringTextColor(const QColor &color);
    void setAnimationRequired(bool required);
    bool isAnimationRequired() const { return m_animationRequired; }
    void setContentHorizontalAlignment(int alignment);
    void setContentVerticalAlignment(int alignment);

    void startAnimation();
    void stopAnimation();
    void configurePoint();
    void moveText();

    QPointF point() const { return m_point; }
    double stringWidth() const { return m_stringWidth; }
    double stringHeight() const { return m_stringHeight; }
    // Ranges (start, length) of the text shown highlighted.
    const std::vector<std::pair<int, int>> &highlightedRanges() const { return m_highlights; }
    // Where the copies of the text were last drawn (one or two x positions).
    const std::vector<double> &drawnCopies() const { return m_drawnCopies; }

    static const std::vector<ZQScrollingTextView *> &animatingTextViews();
    static bool animateTextView(ZQScrollingTextView *view);
    static void stopAnimationForTextView(ZQScrollingTextView *view);
    static void sendTimerNotifications();
    // Painted texts that scroll like these views (the tile texts of the grids) move on the same
    // tick: `tick` runs on every tick until `receiver` is destroyed.
    static void addTickReceiver(QObject *receiver, std::function<void()> tick);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    static std::vector<ZQScrollingTextView *> &list();

    QString m_text;
    QString m_subString;
    bool m_hasText = false;
    QFont m_font;
    QColor m_textColor;
    QColor m_subStringColor;
    bool m_animationRequired = true;
    int m_horizontalAlignment = 0;
    int m_verticalAlignment = 0;
    QPointF m_point;
    double m_stringWidth = 0;
    double m_stringHeight = 0;
    std::vector<std::pair<int, int>> m_highlights;
    std::vector<double> m_drawnCopies;
};
