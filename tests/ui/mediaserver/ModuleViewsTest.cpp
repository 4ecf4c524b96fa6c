/*
 * Covers the small parts of the settings module: a table that paints alternating images behind its
 * rows, static helpers for widgets, the redirection of log output to a file, and the splash
 * screen. The tests share no state. They judge by what can be observed from outside, such as
 * grabbed pixels, widget geometry, file content and permission bits.
 */
#include "support/ui/WidgetFixture.h"
#include "ui/mediaserver/QJDMSModuleViews.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::test {
namespace {

class ModuleViewsTest : public WidgetTest
{
};

// The tile is smaller than a band of 120 by 20, so the table has to spread it to fill one.
QImage solid(QColor color)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

TEST_F(ModuleViewsTest, RowImagesAlternateBehindTheRowsAndBelowThem)
{
    auto *table = make<QJNoResponderTableView>();
    QStandardItemModel model(5, 1);
    table->setModel(&model);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setShowGrid(false);
    table->setFrameShape(QFrame::NoFrame);
    table->resize(120, 200);
    QPalette palette = table->palette();
    // An opaque base colour could cover the images, which lie behind the cells.
    palette.setColor(QPalette::Base, Qt::transparent);
    table->setPalette(palette);
    table->setCustomAlternatingBackgroundImages({solid(Qt::red), solid(Qt::blue)});
    ASSERT_TRUE(showAndWait(table));

    const QImage shot = table->viewport()->grab().toImage();
    // The grabbed image is measured in device pixels, so on a scaled display the widget
    // coordinates below have to be multiplied.
    const int scale = int(shot.devicePixelRatio());
    // Five rows 0, 1, 0, 1, 0 and then 1, 0, 1 … below the last one.
    for (int band = 0; band < 9; ++band) {
        SCOPED_TRACE(band);
        // Samples the middle of each band: band 3 is read at y = 3 * 20 + 10 = 70. Bands 5 to 8
        // lie below the last row.
        const QColor pixel = shot.pixelColor(60 * scale, (band * 20 + 10) * scale);
        EXPECT_EQ(pixel, band % 2 == 0 ? QColor(Qt::red) : QColor(Qt::blue));
    }

    // Row heights of the table give the bands their heights.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Row 0 keeps its height of 20, so with 35 for row 1 the third band starts at 20 + 35 = 55.
    table->setRowHeight(1, 35);
    const auto bands = table->bandsForRect(QRect(0, 0, 120, 100));
    ASSERT_GE(bands.size(), 3);
    EXPECT_EQ(bands[1].height, 35);
    EXPECT_EQ(bands[2].y, 55);

    // The table never keeps the focus.
    table->setFocus();
    EXPECT_FALSE(table->hasFocus());
}

TEST_F(ModuleViewsTest, DisablingSubviewsReachesButtonsInsideABox)
{
    auto *view = make<QWidget>();
    auto *box = new QGroupBox(view);
    auto *inner = new QPushButton(box);
    auto *outer = new QPushButton(view);
    JQCommon::deepDisableSubViews(view);
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_FALSE(outer->isEnabled());
    EXPECT_TRUE(view->isEnabled());
    JQCommon::deepEnableSubViews(view);
    EXPECT_TRUE(inner->isEnabled());

    // The colour layer is made once and found again.
    JQCommon::setBackgroundColorWith(view, 1, 0, 0, 1);
    QWidget *layer = JQCommon::colorLayer(view);
    EXPECT_EQ(layer->parentWidget(), view);
    EXPECT_EQ(JQCommon::colorLayer(view), layer);

    JQCommon::setOrigin(view, QPoint(10, 20));
    JQCommon::setSize(view, QSize(30, 40));
    // The corner is origin plus size, 10 + 30 and 20 + 40, one more each way than
    // QRect::bottomRight() would give.
    EXPECT_EQ(JQCommon::bottomRightPoint(view), QPoint(40, 60));
    // Moving the corner keeps the size, so the origin becomes 100 - 30 = 70 and 100 - 40 = 60.
    JQCommon::setBottomRightPoint(view, QPoint(100, 100));
    EXPECT_EQ(JQCommon::origin(view), QPoint(70, 60));

    JQCommon::removeAllSubview(view);
    EXPECT_TRUE(view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
    // Once removed, these widgets no longer belong to the view and have to be freed here. The
    // inner button goes with its box.
    delete box;
    delete outer;
    delete layer;
}

TEST_F(ModuleViewsTest, TheLogGoesToAFileOfItsFolderReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    // Redirecting a descriptor opened for this test leaves the test program's own error output
    // alone.
    const int target = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(target, 0);
    // The name has to be that of a single file in the folder, so empty names, dot names and names
    // with a slash are refused.
    for (const char *bad : {"", ".", "..", "../escape.log", "sub/x.log"})
        EXPECT_FALSE(QJHelper::redirectNSLogToDirectory(dir.path(), QString::fromLatin1(bad), target)) << bad;
    const QString folder = dir.path() + QStringLiteral("/logs");
    // The logs folder does not exist yet; the call has to create it.
    ASSERT_TRUE(QJHelper::redirectNSLogToDirectory(folder, QStringLiteral("dms.log"), target));
    // The descriptor keeps its number but now leads to the log file, so an ordinary write ends up
    // there.
    ASSERT_EQ(::write(target, "line\n", 5), 5);
    ::close(target);
    QFile file(folder + QStringLiteral("/dms.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("line\n"));
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(file.fileName()).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits; 0600 is read and write for the
    // owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(QJHelper::logDirectory().endsWith(QLatin1Char('/') + QCoreApplication::applicationName())
                || QCoreApplication::applicationName().isEmpty());
}

TEST_F(ModuleViewsTest, TheSplashFadesOutThenShowsTheSettings)
{
    bool shown = false;
    QJSplashScreenWindowController splash([&] { shown = true; });
    splash.window()->show();
    splash.startAnimation();
    EXPECT_TRUE(splash.isAnimating());
    auto *fade = splash.findChild<QPropertyAnimation *>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 3000);
    EXPECT_FALSE(shown);
    // Jumping to the end finishes the animation at once, so the test need not wait three seconds
    // for the callback.
    fade->setCurrentTime(fade->duration());
    EXPECT_TRUE(shown);
    EXPECT_FALSE(splash.window()->isVisible());
}

} // namespace
} // namespace qm::test
