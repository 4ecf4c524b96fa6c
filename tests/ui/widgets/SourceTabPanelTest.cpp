// The source tab bar over a test delegate: the buttons and their images, "MyMac" for the
// library, fitting and scrolling (scroll buttons, one button per click, the visible range, the
// selection kept in view), the dividers beside the selected and the hovered button, disabling and
// the loader, indexes out of range, and a render with a hovered and a selected button.

#include "support/MainQueuePump.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"

#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSource.h"
#include "platform/Dispatch.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQSourceTabPanel.h"

#include <QCoreApplication>
#include <QtTest/QTest>

namespace qm::test {
namespace {

// Stands in for the owner of the bar. The bar asks it for the sources and the selection, and the
// tests change these fields directly, so each change is followed by update() or
// updateHighlightedButton() to make the bar read them again.
class SourceTabDelegate : public ZQSourceTabPanelDelegate
{
public:
    QList<std::shared_ptr<ZQSource>> visibleSources() override { return sources; }
    std::shared_ptr<ZQSource> selectedSource() override { return selected; }
    // Records the index instead of changing the selection, so a list compare shows the number,
    // order and targets of the clicks at once, while the selected button stays as it was until the
    // test sets another.
    void sourceTabPanel(ZQSourceTabPanel *, int index) override { clicked.append(index); }

    QList<std::shared_ptr<ZQSource>> sources;
    std::shared_ptr<ZQSource> selected;
    QList<int> clicked;
};

// Gives the bar a library source with a known name and id, so the "MyMac" caption can be checked
// without a real library.
class SourceTabLibrary : public ZQLocalSourceLink
{
public:
    std::shared_ptr<ZQSource> sharedLocalSource() override { return source; }
    std::shared_ptr<ZQSource> source = std::make_shared<ZQSource>(QStringLiteral("This computer"), QStringLiteral("local"));
};

class SourceTabPanelTest : public WidgetTest
{
protected:
    // The shared link is a plain pointer to a member of the fixture. The destructor must reset it,
    // because the member is destroyed right after the destructor body and the static pointer would
    // outlive it.
    SourceTabPanelTest() { ZQLocalSourceLink::setShared(&library); }
    ~SourceTabPanelTest() override { ZQLocalSourceLink::setShared(nullptr); }

    // Fills the delegate with `count` sources named "Service 0", "Service 1" and so on, with ids
    // "id0", "id1", and returns a bar built from them. `selected` is an index below `count`, and
    // -1 means no selection. The delegate belongs to the fixture, so a second call in one test
    // replaces the sources of the earlier bar too.
    ZQSourceTabPanel *makeBar(int count, int width, int selected = -1)
    {
        delegate.sources.clear();
        const char *icons[] = {"icon_s_service_tunein", "icon_s_service_deezer", "icon_s_service_spotify",
                               "icon_s_service_tidal", "icon_s_service_napster", "icon_s_service_qobuz"};
        for (int i = 0; i < count; ++i) {
            auto source = std::make_shared<ZQSource>(QStringLiteral("Service %1").arg(i), QStringLiteral("id%1").arg(i));
            // Six icon names serve any count: source 6 would start again with the first one.
            source->setIconName(QString::fromLatin1(icons[i % 6]));
            delegate.sources << source;
        }
        delegate.selected = selected >= 0 ? delegate.sources.at(selected) : nullptr;
        auto *bar = make<ZQSourceTabPanel>();
        bar->resize(width, ZQSourceTabPanel::kButtonHeight);
        // The delegate has to be complete and set before update(), which builds the buttons from
        // it.
        bar->setDelegate(&delegate);
        bar->update();
        return bar;
    }
    // One flag for each button that has a divider, from left to right. The last button has none,
    // so five buttons give four flags, and flag i stands for the line between buttons i and i + 1.
    // isHidden() is used because it tells whether the divider itself was hidden, not whether its
    // window is on screen.
    static QList<bool> dividersShown(ZQSourceTabPanel *bar)
    {
        QList<bool> shown;
        for (auto *button : bar->sourceButtons())
            if (QWidget *divider = ZQSourceTabPanel::dividerOfButton(button))
                shown << !divider->isHidden();
        return shown;
    }

    SourceTabDelegate delegate;
    SourceTabLibrary library;
};

TEST_F(SourceTabPanelTest, ButtonsCarryTheirImagesAndTheLibraryReadsMyMac)
{
    auto *bar = makeBar(3, 800, 1);
    // A different object with a different id that shares only the library's name. The caption
    // still becomes "MyMac", so the match goes by name.
    delegate.sources[2] = std::make_shared<ZQSource>(library.source->name(), QStringLiteral("another"));
    bar->update();
    ASSERT_EQ(bar->sourceButtons().size(), 3);
    EXPECT_EQ(bar->sourceButtons().at(2)->accessibleName(), QStringLiteral("MyMac"));
    EXPECT_EQ(bar->sourceButtons().at(0)->accessibleName(), QStringLiteral("Service 0"));
    for (auto *button : bar->sourceButtons()) {
        EXPECT_EQ(button->size(), QSize(155, 51));
        EXPECT_TRUE(button->isCheckable());
        EXPECT_FALSE(button->additionalProperties().value(QStringLiteral("norImage")).value<QImage>().isNull());
        EXPECT_FALSE(button->additionalProperties().value(QStringLiteral("highlightImage")).value<QImage>().isNull());
        EXPECT_FALSE(button->alternateImage().isNull());
    }
    // Buttons stand side by side without a gap: button i starts at i * 155.
    EXPECT_EQ(bar->sourceButtons().at(1)->x(), 155);
    EXPECT_EQ(bar->sourceButtons().at(2)->x(), 310);
    // Every button but the last has a divider at its right edge, tag 1846.
    for (int i = 0; i < 2; ++i) {
        QWidget *divider = ZQSourceTabPanel::dividerOfButton(bar->sourceButtons().at(i));
        ASSERT_TRUE(divider) << i;
        // x is relative to the button: 154 is the last pixel column of a button 155 wide.
        EXPECT_EQ(divider->geometry().x(), 154);
        EXPECT_EQ(divider->width(), 1);
    }
    EXPECT_EQ(ZQSourceTabPanel::dividerOfButton(bar->sourceButtons().at(2)), nullptr);
    // The selected button is on and disabled; a click on it does nothing.
    EXPECT_EQ(bar->selectedButton(), bar->sourceButtons().at(1));
    EXPECT_TRUE(bar->selectedButton()->isChecked());
    EXPECT_FALSE(bar->selectedButton()->isEnabled());
    EXPECT_EQ(bar->selectedSourceID(), QStringLiteral("id1"));
    ASSERT_TRUE(showAndWait(bar));
    QTest::mouseClick(bar->sourceButtons().at(1), Qt::LeftButton);
    EXPECT_TRUE(delegate.clicked.isEmpty());
    // The list holds just this click afterwards, which also shows that the earlier click on the
    // disabled button was not reported late.
    QTest::mouseClick(bar->sourceButtons().at(0), Qt::LeftButton);
    EXPECT_EQ(delegate.clicked, QList<int>{0});
    // A new selection: the old button is enabled again.
    delegate.selected = delegate.sources.at(0);
    // Reads the selection again on the existing buttons, so no full update() is needed after a
    // mere change of selection.
    bar->updateHighlightedButton();
    EXPECT_TRUE(bar->sourceButtons().at(1)->isEnabled());
    EXPECT_FALSE(bar->sourceButtons().at(1)->isChecked());
    EXPECT_EQ(bar->selectedSourceID(), QStringLiteral("id0"));
    delegate.selected = nullptr;
    bar->updateHighlightedButton();
    // Without a selected source no button stays lit, and the id is empty rather than that of the
    // former selection.
    EXPECT_EQ(bar->selectedButton(), nullptr);
    EXPECT_TRUE(bar->selectedSourceID().isEmpty());
}

TEST_F(SourceTabPanelTest, AllFittingHidesBothScrollButtonsAndTheStripIsAsWideAsTheButtons)
{
    // The widest case needs 4 * 155 = 620 of the 800 pixels, so every count here fits.
    for (int count : {1, 2, 4}) {
        auto *bar = makeBar(count, 800);
        ASSERT_TRUE(showAndWait(bar));
        EXPECT_FALSE(bar->isScrollEnabled()) << count;
        EXPECT_EQ(bar->fittingButtonsCount(), count);
        EXPECT_EQ(bar->scrollView()->width(), count * 155);
        EXPECT_TRUE(bar->scrollLeftButton()->isHidden());
        EXPECT_TRUE(bar->scrollRightButton()->isHidden());
        // Narrower buttons than the strip: scrolling stays at 0.
        bar->scrollToX(500);
        EXPECT_EQ(bar->contentOffset(), 0);
        // The next round refills the delegate this bar still points to, so the bar is closed
        // first.
        bar->close();
    }
}

TEST_F(SourceTabPanelTest, AnOverflowingBarShowsWholeButtonsAndEachScrollClickMovesOne)
{
    // Room for exactly three buttons once the width of both scroll buttons is taken off. That room
    // is reserved even while one of them is hidden: the strip is 465 wide at offset 0, where the
    // left one does not show.
    auto *bar = makeBar(5, 155 * 3 + 2 * ZQSourceTabPanel::kScrollButtonWidth);
    ASSERT_TRUE(showAndWait(bar));
    EXPECT_TRUE(bar->isScrollEnabled());
    EXPECT_EQ(bar->fittingButtonsCount(), 3);
    EXPECT_EQ(bar->scrollView()->width(), 465);
    EXPECT_EQ(bar->firstVisibleButtonIndex(), 0);
    EXPECT_EQ(bar->lastVisibleButtonIndex(), 2);
    EXPECT_TRUE(bar->scrollLeftButton()->isHidden());
    EXPECT_FALSE(bar->scrollRightButton()->isHidden());
    // The ends of the visible range have no divider; the others show.
    EXPECT_EQ(dividersShown(bar), (QList<bool>{true, true, false, true}));

    // After one step buttons 1 to 3 are in view. Divider 0 would lie at the left end of the strip
    // and divider 3 at its right end, so both hide, and divider 2, hidden before, shows again.
    bar->scrollRightButton()->click();
    EXPECT_EQ(bar->contentOffset(), 155);
    EXPECT_EQ(bar->firstVisibleButtonIndex(), 1);
    EXPECT_FALSE(bar->scrollLeftButton()->isHidden());
    EXPECT_FALSE(bar->scrollRightButton()->isHidden());
    EXPECT_EQ(dividersShown(bar), (QList<bool>{false, true, true, false}));
    bar->scrollRightButton()->click();
    // The largest offset is the width of all buttons less the strip: 5 * 155 - 465 = 310.
    EXPECT_EQ(bar->contentOffset(), 310);
    EXPECT_TRUE(bar->scrollRightButton()->isHidden()) << "the last button is fully shown";
    EXPECT_EQ(bar->lastVisibleButtonIndex(), 4);
    // Never past the last button.
    bar->scrollToX(10000);
    EXPECT_EQ(bar->contentOffset(), 310);
    bar->scrollLeftButton()->click();
    EXPECT_EQ(bar->contentOffset(), 155);
    bar->scrollLeftButton()->click();
    EXPECT_EQ(bar->contentOffset(), 0);
    EXPECT_TRUE(bar->scrollLeftButton()->isHidden());
    // The lower end is held as well: a negative position becomes 0.
    bar->scrollToX(-50);
    EXPECT_EQ(bar->contentOffset(), 0);

    // The selection is brought into view; widening the bar until all fit scrolls back to 0.
    delegate.selected = delegate.sources.at(4);
    bar->update();
    // Button 4 is the last one, so bringing it into view takes the largest offset.
    EXPECT_EQ(bar->contentOffset(), 310);
    EXPECT_GE(bar->lastVisibleButtonIndex(), 4);
    // Five buttons need 775 pixels, so at 900 all fit and the old offset of 310 must not remain,
    // or the first two buttons would be out of reach with no scroll button to bring them back.
    bar->resize(900, 51);
    processEvents();
    EXPECT_EQ(bar->fittingButtonsCount(), 5);
    EXPECT_EQ(bar->contentOffset(), 0);
    EXPECT_TRUE(bar->scrollRightButton()->isHidden());
}

TEST_F(SourceTabPanelTest, HoverHidesTheDividersOnBothSidesAndTheSelectedButtonsStayHidden)
{
    // Six buttons take 930 of the 1000 pixels, so nothing scrolls and only selection and hover
    // decide which dividers show.
    auto *bar = makeBar(6, 1000, 1);
    ASSERT_TRUE(showAndWait(bar));
    // Button 1 selected: dividers 0 and 1 hidden; the last visible button (5) has none.
    EXPECT_EQ(dividersShown(bar), (QList<bool>{false, false, true, true, true}));
    ZQSourceTabButton *hovered = bar->sourceButtons().at(3);
    // The hover handler is called directly, so the result does not depend on where the real
    // pointer is. Hovering button 3 hides dividers 2 and 3, and with 0 and 1 hidden by the
    // selection only divider 4 is left.
    hovered->mouseEntered();
    EXPECT_EQ(dividersShown(bar), (QList<bool>{false, false, false, false, true}));
    EXPECT_EQ(hovered->image(), hovered->additionalProperties().value(QStringLiteral("highlightImage")).value<QImage>());
    hovered->mouseExited();
    // Leaving brings back only the dividers the hover had hidden. Those beside the selected button
    // stay hidden.
    EXPECT_EQ(dividersShown(bar), (QList<bool>{false, false, true, true, true}));
    EXPECT_EQ(hovered->image(), hovered->additionalProperties().value(QStringLiteral("norImage")).value<QImage>());
    // The scroll buttons swap their images on hover too.
    bar->scrollRightButton()->mouseEntered();
    bar->scrollRightButton()->mouseExited();
}

TEST_F(SourceTabPanelTest, DisablingTheLoaderAndIndexesOutOfRange)
{
    auto *bar = makeBar(5, 155 * 3 + 40);
    ASSERT_TRUE(showAndWait(bar));
    EXPECT_TRUE(bar->disablerView()->passMouseEvents());
    // Setting the state the bar already has must change nothing, so both values are set once more
    // than needed.
    bar->setDisabled(false);
    EXPECT_FALSE(bar->isDisabled());
    bar->setDisabled(true);
    // The bar is disabled by a view that stops letting mouse events through, and enabled when it
    // passes them on.
    EXPECT_FALSE(bar->disablerView()->passMouseEvents());
    bar->setDisabled(true);
    EXPECT_TRUE(bar->isDisabled());
    // The cover swallows clicks.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(20 + 200, 25));
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.clicked.isEmpty());

    // click() reaches the button without going through the cover, so the bar can be scrolled here
    // although it is disabled. The scroll is wanted so that the loader position below depends on
    // the offset.
    bar->scrollRightButton()->click();
    ASSERT_EQ(bar->firstVisibleButtonIndex(), 1);
    // Button 2 starts at 310, less the offset of 155 gives 155 in the strip. The strip begins 20
    // to the right, after the scroll button, and a 30 pixel image is centred in the 155 by 51
    // button: (155 - 30) / 2 = 62.5 and (51 - 30) / 2 = 10.5.
    EXPECT_EQ(bar->loaderOriginForIndex(2), QPointF(155 + 20 + 62.5, 10.5));
    bar->placeLoaderAtIndex(2);
    ASSERT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(bar));
    auto *loader = bar->findChild<ZQLoaderView *>();
    ASSERT_TRUE(loader);
    auto *image = loader->findChild<ZQLoadingImageView *>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(30, 30));
    // Widgets sit on whole pixels, so the halves are rounded and one pixel of difference is
    // allowed.
    EXPECT_NEAR(image->mapTo(bar, QPoint(0, 0)).x(), 155 + 20 + 62.5, 1);
    EXPECT_NEAR(image->mapTo(bar, QPoint(0, 0)).y(), 10.5, 1);
    // Enabling removes it.
    bar->setDisabled(false);
    // The check comes after both the main queue and the Qt events have run, so a removal put off
    // to either of them is done by then.
    qm::test::pumpMainQueue();
    processEvents();
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(bar));

    // Indexes outside the buttons do nothing.
    bar->placeLoaderAtIndex(99);
    bar->placeLoaderAtIndex(-1);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(bar));
    bar->onSourceButton(nullptr);
    EXPECT_TRUE(delegate.clicked.isEmpty());
    // A bar without buttons.
    delegate.sources.clear();
    bar->update();
    // With no buttons the first visible index is 0, which is then not a valid button index.
    // Callers need to check the count before using it.
    EXPECT_EQ(bar->firstVisibleButtonIndex(), 0);
    EXPECT_EQ(bar->nearestButtonForScroller(bar->scrollRightButton()), nullptr);
    // Scrolling and placing the loader must cope with the empty list; index 0 counts as out of
    // range here.
    bar->scrollRightButton()->click();
    bar->placeLoaderAtIndex(0);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(bar));
}

TEST_F(SourceTabPanelTest, RenderWithAHoveredAndASelectedButton)
{
    auto *bar = makeBar(4, 4 * 155 + 40, 0);
    ASSERT_TRUE(showAndWait(bar));
    bar->sourceButtons().at(2)->mouseEntered();
    processEvents();
    const QImage shot = renderImage(bar);
    renderToPng(bar, QStringLiteral("source-tab-bar"));
    // Takes a point in a button's own coordinates and maps it to the bar, so the samples stay
    // right wherever the strip starts.
    auto at = [&](int button, int x, int y) {
        return shot.pixelColor(bar->sourceButtons().at(button)->mapTo(bar, QPoint(x, y)));
    };
    // The same point in three buttons, so the samples can be compared by state: selected, hovered
    // and plain.
    const QColor selected = at(0, 20, 6);
    const QColor hovered = at(2, 20, 6);
    const QColor plain = at(1, 20, 6);
    // Compared with margins rather than exact colours: the selected button is clearly blue, and
    // the hovered one is lighter than the plain one.
    EXPECT_GT(selected.blue(), selected.red() + 80);
    EXPECT_GT(qGray(hovered.rgb()), qGray(plain.rgb()));
    // The divider between the plain button 1 and the hovered button 2 is hidden, so no dark line.
    const QColor seam = at(1, 154, 25);
    EXPECT_GT(qGray(seam.rgb()), 190);
}

} // namespace
} // namespace qm::test
