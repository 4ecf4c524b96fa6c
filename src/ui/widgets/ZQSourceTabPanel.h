#pragma once
// A bar of source tabs: one 155 x 51 button per content source its delegate wants shown, side by
// side in a horizontally scrolling strip between a left and a right scroll button, thin dividers
// between neighbours, a cover that can disable the whole bar and a busy loader that can sit over
// one button. The delegate gives the sources and the selected one and is told which button the
// user clicked; nothing in the application places the bar yet.
//
// The owner calls update() whenever its sources or the selection change. Hover, scrolling and
// resizing update the images, the scroll buttons and the dividers by themselves:
// - all buttons fitting: both scroll buttons hidden, the strip exactly as wide as the buttons;
// - otherwise the strip shows as many whole buttons as fit between the scroll buttons, the left
//   one hidden at the start, the right one once the last button is shown; a click moves one button;
// - a divider (tag 1846, at a button's right edge) hides beside the selected and the hovered
//   button and at the ends of the visible range; the selected button is disabled.
// Indexes from outside (placeLoaderAtIndex, a clicked button's index) are checked: one outside
// the buttons does nothing. Main thread only.

#include "ui/widgets/ZQTrackedButton.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>

class ZQSource;
class ZQSourceTabPanel;
class ZQUserInteractionDisabledView;

class ZQSourceTabPanelDelegate
{
public:
    virtual ~ZQSourceTabPanelDelegate() = default;
    // The sources to show, in order.
    virtual QList<std::shared_ptr<ZQSource>> visibleSources() = 0;
    // The selected source, or null.
    virtual std::shared_ptr<ZQSource> selectedSource() = 0;
    // The button at that index was clicked (sourceTabPanel:sourceWithIndexSelected:).
    virtual void sourceTabPanel(ZQSourceTabPanel *panel, int sourceWithIndexSelected) = 0;
};

// A button that draws one image filling it: the alternate image while on, else its image; never
// dimmed when disabled.
class ZQSourceTabButton : public ZQTrackedButton
{
    Q_OBJECT
public:
    explicit ZQSourceTabButton(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QImage &image);
    // The source's identifier.
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    // The image shown now.
    QImage shownImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QImage m_alternateImage;
    QString m_identifier;
};

class ZQSourceTabPanel : public QWidget, public ZQTrackedButtonDelegate
{
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 155;
    static constexpr int kButtonHeight = 51;
    static constexpr int kDividerTag = 1846;
    static constexpr int kLoaderSide = 30;
    static constexpr int kScrollButtonWidth = 20;
    // The library's tab reads this, whatever the source's own name.
    static inline const QString kLocalSourceTitle = QStringLiteral("MyMac");

    explicit ZQSourceTabPanel(QWidget *parent = nullptr);
    ~ZQSourceTabPanel() override;

    ZQSourceTabPanelDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQSourceTabPanelDelegate *delegate) { m_delegate = delegate; }

    // updateSourceButtons, updateDevidersHiddenState, updateScrollingPart, updateContentOffset.
    void update();
    void updateSourceButtons();
    void updateHighlightedButton();
    void updateDevidersHiddenState();
    void updateScrollingPart();
    void updateScrollersHidden();
    void updateContentOffset();

    bool isDisabled() const { return m_disabled; }
    // Ignored when unchanged; enabling also removes the loader.
    void setDisabled(bool disabled);
    void placeLoaderAtIndex(int index);
    void removeLoader();
    // Where placeLoaderAtIndex puts the loader's image, in the bar's coordinates.
    QPointF loaderOriginForIndex(int index) const;

    // The selected button's source identifier, or empty.
    QString selectedSourceID() const;
    void onScrollButton(ZQTrackedButton *scroller);
    void onSourceButton(ZQSourceTabButton *button);
    void scrollToX(double x);
    // The button the scroller moves to (null when there are no buttons).
    ZQSourceTabButton *nearestButtonForScroller(ZQTrackedButton *scroller) const;

    int firstVisibleButtonIndex() const;
    int lastVisibleButtonIndex() const;
    int fittingButtonsCount() const { return m_fittingButtonsCount; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    double contentOffset() const;
    double contentMaxX() const;

    const QList<ZQSourceTabButton *> &sourceButtons() const { return m_sourceButtons; }
    ZQSourceTabButton *selectedButton() const { return m_selectedButton; }
    void setSelectedButton(ZQSourceTabButton *button);
    // The divider inside a button (null for the last one).
    static QWidget *dividerOfButton(QWidget *button);
    ZQTrackedButton *scrollLeftButton() const { return m_scrollLeftButton; }
    ZQTrackedButton *scrollRightButton() const { return m_scrollRightButton; }
    // The strip: it clips the content view, which holds the buttons and moves by the offset.
    QWidget *scrollView() const { return m_scrollView; }
    QWidget *contentView() const { return m_contentView; }
    ZQUserInteractionDisabledView *disablerView() const { return m_disablerView; }

    // ---- ZQTrackedButtonDelegate
    void trackedButtonMouseEntered(ZQTrackedButton *button) override;
    void trackedButtonMouseExited(ZQTrackedButton *button) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    ZQSourceTabButton *makeSourceButtonForSource(const std::shared_ptr<ZQSource> &source, int index, int count);
    void makeScroller(ZQTrackedButton *scroller, bool hidden);
    void layoutParts();
    int indexOfButton(const QWidget *button) const;

    ZQSourceTabPanelDelegate *m_delegate = nullptr;
    QList<ZQSourceTabButton *> m_sourceButtons;
    QPointer<ZQSourceTabButton> m_selectedButton;
    QWidget *m_scrollView = nullptr;
    QWidget *m_contentView = nullptr;
    ZQTrackedButton *m_scrollLeftButton = nullptr;
    ZQTrackedButton *m_scrollRightButton = nullptr;
    ZQUserInteractionDisabledView *m_disablerView = nullptr;
    int m_scrollViewWidth = 0;
    double m_contentOffset = 0;
    int m_fittingButtonsCount = 0;
    bool m_scrollEnabled = false;
    bool m_disabled = false;
};
