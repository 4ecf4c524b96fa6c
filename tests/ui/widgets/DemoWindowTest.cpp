/*
 * Builds a sample window out of several custom widgets, shows it, saves it as a PNG and checks the
 * saved file. The picture for the image view is painted in code, so no image has to be loaded from
 * disk. The widgets go into a content view that is handed to the window, and one more view goes
 * into the title bar. A few pixels are then compared with expected colours; the points follow from
 * the geometry set here, so moving a widget can mean moving its check.
 */
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/widgets/AttributedText.h"
#include "ui/widgets/QWTCustomProgressIndicator.h"
#include "ui/widgets/ZQBlurredView.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQHyperlinkTextField.h"
#include "ui/widgets/ZQImageView.h"
#include "ui/widgets/ZQLocalizibleButton.h"
#include "ui/widgets/ZQWindow.h"

#include <QFileInfo>
#include <QPainter>

namespace {

class DemoWindowTest : public qm::test::WidgetTest
{
};

// A picture of our own: a sunset of bands and a disc.
QImage sunset()
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, qm::ui::rgb255(40, 60, 140));
    sky.setColorAt(1, qm::ui::rgb255(250, 150, 60));
    p.fillRect(image.rect(), sky);
    p.setBrush(qm::ui::rgb255(255, 220, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(150, 130), 45, 45);
    // Has to come after the disc, which reaches down to y 130 + 45 = 175: the strip from 150 on
    // hides its lower 25 rows.
    p.fillRect(0, 150, 300, 50, qm::ui::rgb255(20, 30, 40));
    return image;
}

TEST_F(DemoWindowTest, DarkWindowWithItsTitleBarRendersToPng)
{
    auto *window = make<ZQWindow>();
    window->resize(480, 320);
    window->customize();
    window->setWindowTitle(QStringLiteral("Quillmesh"));

    auto *content = new ZQCustomColorView;
    auto *art = new ZQImageView(content);
    art->setGeometry(20, 20, 200, 200);
    art->setImage(sunset());
    // A later sibling stacks above an earlier one, so this must be made after the picture. The
    // picture ends at y 220, and the blur covers its last 50 rows.
    auto *blur = new ZQBlurredView(content);
    blur->setGeometry(20, 170, 200, 50); // over the lower part of the picture
    auto *caption = new ZQLocalizibleButton(content);
    caption->setIdentifier(QStringLiteral("HTS_SID_WANT_TO_EXIT"));
    caption->setGeometry(240, 20, 220, 30);
    auto *link = new ZQHyperlinkTextField(content);
    link->setText(qm::ui::attributedString(QStringLiteral("Help: "), Qt::white, nullptr) +
                  qm::ui::hyperlinkFromString(QStringLiteral("support page"), QStringLiteral("https://support.example/")));
    link->setGeometry(240, 70, 220, 30);
    auto *progress = new QWTCustomProgressIndicator(content);
    progress->setGeometry(240, 200, 220, 10);
    progress->setCustomProgressIndicatorHeight(4);
    progress->setIndicatorBackgroundColor(qm::ui::rgb255(82, 82, 82));
    progress->setIndicatorForegoundColor(qm::ui::accentBlueColor());
    progress->setShowsTickMark(true);
    progress->setCustomProgressIndicatorTickHeight(10);
    progress->setTickMarkColor(Qt::white);
    progress->setProgress(0.6);
    window->setContentView(content);
    auto *badge = new ZQCustomColorView;
    badge->setBackgroundColor(qm::ui::accentBlueColor());
    // The height of 0 is for the title bar to change: the check at y 20 below expects this view's
    // colour there.
    badge->resize(60, 0);
    window->addViewToTitleBar(badge, 400);
    ASSERT_TRUE(showAndWait(window));

    const QString path = qm::test::renderToPng(window, QStringLiteral("demo_window"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    // Read back from disk, so the checks cover the written file. Its size is in device pixels,
    // hence the ratio in the comparison.
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(480, 320) * window->devicePixelRatio());
    EXPECT_EQ(window->heightOfTitleBar(), 35);
    EXPECT_EQ(image.pixelColor(200, 2), QColor(0, 0, 0));           // title bar, black
    EXPECT_EQ(image.pixelColor(5, 300), qm::ui::rgb255(33, 34, 35)); // dark content
    EXPECT_EQ(image.pixelColor(420, 20), qm::ui::accentBlueColor()); // the title-bar view
    // The content starts under the title bar, 35 high, and the indicator's middle is at 205 in the
    // content. Progress 0.6 fills 132 of its 220 points: offset 219, the last column, lies in the
    // rest, and offset 10 in the filled part.
    EXPECT_EQ(image.pixelColor(240 + 219, 35 + 205), qm::ui::rgb255(82, 82, 82));
    EXPECT_EQ(image.pixelColor(240 + 10, 35 + 205), qm::ui::accentBlueColor());
}

} // namespace
