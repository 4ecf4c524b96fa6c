// The library's tab strip in the application's own main window at the size it opens at: every
// tab shown is shown whole, never cut at the strip's edge or under a scroll arrow, wherever the
// arrows have scrolled it.

#include "ui/shell/LibraryWindowFixture.h"

#include "support/ui/RenderToPng.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ZQTabBar.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QImage>
#include <QRegion>

namespace {

class MainWindowTabStripTest : public qm::test::LibraryWindowTest
{
protected:
    QRect frameOf(const QWidget *widget) const { return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()); }
    // What is wrong with the tabs of `strip` as drawn in `shot`, one text per fault: a tab lying
    // wholly in the strip, clear of the arrows, must hold its title; of any other, no point of
    // its title may be drawn.
    QStringList cutTabs(ZQTabBar *strip, const QImage &shot) const
    {
        QStringList faults;
        const QRect room = frameOf(strip);
        QList<QRect> arrows;
        for (QAbstractButton *arrow : strip->parentWidget()->findChildren<QAbstractButton *>())
            if (arrow->isVisible() && (arrow->objectName() == QLatin1String("leftButton") || arrow->objectName() == QLatin1String("rightButton")))
                arrows << frameOf(arrow);
        const QFontMetrics metrics(qm::ui::boldGuiFont(12));
        const auto litPoints = [&shot](const QRect &area) {
            int lit = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    lit += shot.pixelColor(x, y).lightness() > 90 ? 1 : 0;
            return lit;
        };
        for (ZQTabBarItem *tab : strip->items()) {
            if (!tab->isVisible())
                continue;
            const QRect frame = frameOf(tab);
            bool whole = room.contains(frame);
            for (const QRect &arrow : arrows)
                whole = whole && !arrow.intersects(frame);
            if (whole) {
                if (metrics.horizontalAdvance(tab->mTitle()) > tab->width())
                    faults << tab->mTitle() + QStringLiteral(" wider than its tab");
                if (litPoints(frame) == 0)
                    faults << tab->mTitle() + QStringLiteral(" not drawn in its place");
                continue;
            }
            // The part of the tab the strip shows, left of the arrows' points.
            QRegion part = QRegion(frame.intersected(room));
            for (const QRect &arrow : arrows)
                part -= QRegion(arrow);
            int lit = 0;
            for (const QRect &piece : part)
                lit += litPoints(piece);
            if (lit > 0)
                faults << tab->mTitle() + QStringLiteral(" drawn cut");
        }
        return faults;
    }
    ZQTabBar *shownStrip()
    {
        ZQTabBar *strip = nullptr;
        qm::test::pumpUntil([&] {
            for (ZQTabBar *candidate : controller().browserView()->findChildren<ZQTabBar *>())
                if (candidate->isVisible())
                    strip = candidate;
            return strip != nullptr;
        });
        return strip;
    }
};

TEST_F(MainWindowTabStripTest, AtTheOpeningSizeTheLibraryTabsShowWholeWhereverScrolled)
{
    window->resize(1200, 760);
    settleWindow();
    chooseThisComputer();
    ASSERT_TRUE(libraryTab("COM_TV_SID_SONGS")) << "the library's tabs are not shown";
    // Beside this computer's queue, then with the browser wider (a station plays: no column).
    for (const bool queue : {true, false}) {
        SCOPED_TRACE(queue ? "beside the queue" : "without the queue");
        if (!queue) {
            auto item = std::make_shared<ZQMusicItem>();
            item->setTitle(QStringLiteral("Harbour Radio"));
            item->setCpname(QStringLiteral("TuneIn"));
            speaker->mixedMusicItem()->setMusicItem(item);
            qm::NotificationCenter::defaultCenter().post(QString(kMusicItemDidChangeNotification), std::static_pointer_cast<void>(speaker));
            settleWindow();
        }
        ZQTabBar *strip = shownStrip();
        ASSERT_TRUE(strip);
        ASSERT_EQ(window->findChild<QWidget *>(QStringLiteral("queueColumn"))->width() > 0, queue);
        qm::test::renderToPng(window, QStringLiteral("main-window-1200x760-library-tabs-%1").arg(queue ? "queue" : "wide"));
        auto *right = strip->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("rightButton"));
        ASSERT_TRUE(right);
        // Scrolled to its end one click at a time, every tab reached whole on the way.
        QSet<QString> seen;
        for (int click = 0; click < 12; ++click) {
            SCOPED_TRACE(click);
            const QImage shot = qm::test::renderImage(window);
            EXPECT_EQ(cutTabs(strip, shot).join(QStringLiteral("; ")).toStdString(), "");
            const QRect room = frameOf(strip);
            for (ZQTabBarItem *tab : strip->items())
                if (tab->isVisible() && room.contains(frameOf(tab)))
                    seen.insert(tab->mTitle());
            if (!right->isVisible())
                break;
            QTest::mouseClick(right, Qt::LeftButton);
            settleWindow();
        }
        EXPECT_EQ(seen.size(), strip->items().size()) << "some tabs are never shown whole";
        // And back to the start.
        auto *left = strip->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("leftButton"));
        ASSERT_TRUE(left);
        for (int click = 0; click < 12 && left->isVisible(); ++click) {
            QTest::mouseClick(left, Qt::LeftButton);
            settleWindow();
            EXPECT_EQ(cutTabs(strip, qm::test::renderImage(window)).join(QStringLiteral("; ")).toStdString(), "")
                << "back, click " << click;
        }
        EXPECT_EQ(strip->offsetSpace(), 0);
    }
}

} // namespace
