// The speaker dialog base: the speaker looked up again from its record (none once it left), the
// window loading once at its first showing, and the close actions ending only the dialog's own
// modal run.

#include "SpeakerViewsFixtures.h"

#include "ui/platform/ModalRunner.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"

#include <QTimer>

using namespace qm::test;

namespace {

class SpeakerDialogBaseCountingDialog : public ZQSpeakerListDialogController
{
public:
    SpeakerDialogBaseCountingDialog()
    {
        auto *w = new QWidget;
        w->resize(200, 100);
        setWindow(w);
    }
    void update() override { ++updates; }
    int loads = 0;
    int updates = 0;

protected:
    void windowDidLoad() override
    {
        ++loads;
        update();
    }
};

using SpeakerDialogBaseTest = SpeakerViewsTest;

TEST_F(SpeakerDialogBaseTest, TheSpeakerIsLookedUpAgainAndTheWindowLoadsOnce)
{
    const auto a = arrive(121);
    SpeakerDialogBaseCountingDialog dialog;
    EXPECT_FALSE(dialog.speaker());
    dialog.setSpeakerInfo(a->remoteDeviceInfo());
    EXPECT_EQ(dialog.speaker(), a);
    EXPECT_EQ(dialog.window(), dialog.view());
    EXPECT_FALSE(dialog.isWindowLoaded());

    dialog.showWindow();
    EXPECT_TRUE(dialog.isWindowLoaded());
    dialog.window()->hide();
    dialog.showWindow();
    EXPECT_EQ(dialog.loads, 1);
    EXPECT_EQ(dialog.updates, 1);

    // Gone from the speakers manager: no speaker, the record kept.
    manager.removeSpeaker(*a);
    EXPECT_FALSE(dialog.speaker());
    EXPECT_EQ(dialog.speakerInfo(), a->remoteDeviceInfo());
    dialog.closeListDialog();
    EXPECT_FALSE(dialog.window()->isVisible());
}

TEST_F(SpeakerDialogBaseTest, ClosingEndsTheDialogsOwnRunAndNoOther)
{
    SpeakerDialogBaseCountingDialog outer;
    SpeakerDialogBaseCountingDialog inner;
    auto &runner = qm::ui::ModalRunner::instance();
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            // The outer dialog is not the innermost run: its close leaves the inner run on.
            outer.closeListDialog();
            EXPECT_EQ(runner.runDepth(), 2);
            inner.close();
        });
        EXPECT_EQ(inner.runModal(), qm::ui::ModalRunner::kResponseStop);
        EXPECT_EQ(runner.runDepth(), 1);
        EXPECT_EQ(runner.modalWindow(), outer.window());
        runner.stopModal();
    });
    outer.runModal();
    EXPECT_EQ(runner.runDepth(), 0);
    EXPECT_EQ(outer.loads, 1);
    EXPECT_EQ(inner.loads, 1);
}

} // namespace
