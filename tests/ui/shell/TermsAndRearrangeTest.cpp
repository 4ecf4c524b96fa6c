// The per-speaker terms window (consent commands, the do-not-show-again list), the source
// rearrange list (moves, refused drops and payloads) and the playlists cell's colours.

#include "ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQDMSSource.h"
#include "platform/Defaults.h"
#include "platform/Resources.h"
#include "support/model/RecordingSpeaker.h"
#include "support/ui/RenderToPng.h"
#include "ui/shell/ZQPlaylistsCell.h"
#include "ui/shell/ZQSourceListTableController.h"
#include "ui/settings/ZQTermsPolicy.h"
#include "ui/shell/ZQTermAndConditionsForOneSpeaker.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMimeData>
#include <QTextEdit>

#include <cstdlib>
#include <cstring>

namespace qm::test {

class TermsWindowTest : public ShellSpeakersTest
{
protected:
    // Commands of one name among the fake speaker's recorded requests. Requests that do not parse
    // are skipped and the order of arrival is kept, so back() is the latest one. The record is not
    // cleared, so counts add up over a whole test.
    std::vector<SentCommand> sent(FakeSpeaker &fake, const QString &name)
    {
        std::vector<SentCommand> out;
        for (const auto &request : fake.requests())
            if (auto command = parseSentCommand(QString::fromStdString(request.text)); command && command->name == name)
                out.push_back(*command);
        return out;
    }
    // Reads the stored defaults directly and not through ZQDoNotShowAgainList, so the tests see
    // what was written and not what a window still holds in memory.
    QStringList stored() const
    {
        QStringList out;
        for (const QVariant &entry : Defaults::standard().value(kDoNotShowAgainKey).toList())
            out << entry.toString();
        return out;
    }
};

TEST(TermsText, IsChosenByLanguageWithNoStandIn)
{
    // Locales without a text of their own, such as ja_JP and pt_BR, take key 13, the US English
    // text. Norwegian differs by its variant: nb_NO has key 6, nn_NO falls to 13. Chinese splits
    // as well: the simplified script takes key 10, while Hong Kong, Taiwan and the traditional
    // script share key 11.
    const struct {
        const char *locale;
        int key;
        const char *resource;
    } cases[] = {
        {"en_US", 13, "usa_eng_pp_150227"}, {"en_GB", 12, "gbr_eng_pp_150227"}, {"da_DK", 1, "dnk_dan_pp_14"},
        {"nb_NO", 6, "nor_nor_pp_14"},      {"de_DE", 4, "deu_deu_pp_14"},      {"zh_Hans", 10, "chn_zho_pp_150310"},
        {"zh_HK", 11, "hkg_eng_pp_150227"}, {"zh_Hant", 11, "hkg_eng_pp_150227"}, {"zh_TW", 11, "hkg_eng_pp_150227"},
        {"ko_KR", 0, "Terms_KOR"},          {"ja_JP", 13, "usa_eng_pp_150227"}, {"pt_BR", 13, "usa_eng_pp_150227"},
        {"nn_NO", 13, "usa_eng_pp_150227"},
    };
    for (const auto &c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        // The lookup has two steps, locale to key and key to resource name. They are checked apart
        // so that a failure shows which of them went wrong.
        EXPECT_EQ(ZQTermsPolicy::termsKey(locale), c.key) << c.locale;
        EXPECT_EQ(ZQTermsPolicy::resourceName(ZQTermsPolicy::termsKey(locale)), QString::fromLatin1(c.resource)) << c.locale;
        // Each language reads its own file.
        QFile file(Resources::path(QStringLiteral("documents"), QString::fromLatin1(c.resource), QStringLiteral("txt")));
        // A missing file stops the test here. Otherwise an unreadable file and an empty loaded
        // text would compare equal and hide the loss.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.resource;
        EXPECT_EQ(ZQTermsPolicy::loadText(locale), QString::fromUtf8(file.readAll())) << c.locale;
    }
    // The keys in the table run from 0 to 13; one above and one below that range must give no
    // name.
    EXPECT_TRUE(ZQTermsPolicy::resourceName(14).isEmpty());
    EXPECT_TRUE(ZQTermsPolicy::resourceName(-1).isEmpty());
}

TEST(TermsText, AMissingTextIsEmptyAndLogged)
{
    // A resource folder without the texts: no other language stands in.
    QTemporaryDir empty;
    // The documents folder itself exists, so the only thing missing is the text file.
    ASSERT_TRUE(QDir(empty.path()).mkpath(QStringLiteral("documents")));
    // The root directory is shared by the whole process, so it is set again straight after the
    // load, ahead of the expectations, and later tests do not look in this temporary folder.
    Resources::setRootDirectory(empty.path());
    testing::internal::CaptureStderr();
    const QString text = ZQTermsPolicy::loadText(QLocale(QStringLiteral("de_DE")));
    const std::string log = testing::internal::GetCapturedStderr();
    Resources::setRootDirectory(QString());
    EXPECT_TRUE(text.isEmpty());
    // The log has to name the resource that was not found, so that the empty text can be traced to
    // a file.
    EXPECT_NE(log.find("deu_deu_pp_14"), std::string::npos) << log;
}

TEST_F(TermsWindowTest, AsksTheConsentAndKeepsTheDoNotShowAgainList)
{
    auto speaker = arrive(51);
    // The do-not-show-again list is keyed by this hardware address, so it must be set before the
    // window opens and reads the list.
    speaker->remoteDeviceInfo()->setRealMacAddress(QStringLiteral("AA:BB:CC:00:00:51"));
    FakeSpeaker &fake = fakeOf(speaker);
    // The speaker's own address stands first here. When it is removed and added again it goes to
    // the end, so the order in the later checks tells a rewritten entry from one left alone.
    Defaults::standard().setList(kDoNotShowAgainKey, {QStringLiteral("AA:BB:CC:00:00:51"), QStringLiteral("other")});

    {
        ZQTermAndConditionsForOneSpeaker terms;
        terms.showTermsAndCondition(speaker);
        // The request goes out asynchronously, so the test pumps events until the fake speaker has
        // recorded it.
        ASSERT_TRUE(pumpUntil([&] { return !sent(fake, QStringLiteral("GetKPI")).empty(); }));
        EXPECT_TRUE(terms.doNotShowAgainBox()->isChecked()) << "a listed address opens ticked";
        ASSERT_FALSE(renderToPng(terms.view(), QStringLiteral("terms_window")).isEmpty());
        // The body holds the terms, drawn: many pixels of the text view differ from its ground.
        EXPECT_TRUE(terms.termsTextView()->toPlainText().contains(QStringLiteral("Agree"))) << "the English terms";
        {
            const QImage shot = qm::test::renderImage(terms.view());
            QWidget *viewport = terms.termsTextView()->viewport();
            // The viewport's origin is mapped into the window's coordinates, because the picture
            // was taken of the whole window and not of the text view.
            const QRect body(viewport->mapTo(terms.view(), QPoint(0, 0)), viewport->size());
            // The ground colour is sampled near the lower right corner of the body, two points in
            // from its edges.
            const QRgb ground = shot.pixel(body.right() - 2, body.bottom() - 2);
            int ink = 0;
            // Counts the pixels whose grey value differs from the ground by more than 80 of 255.
            // Comparing with the sampled ground instead of a fixed white keeps the check
            // independent of the colour scheme; an evenly filled body would count 0.
            for (int y = body.top(); y <= body.bottom(); ++y)
                for (int x = body.left(); x <= body.right(); ++x)
                    ink += std::abs(qGray(shot.pixel(x, y)) - qGray(ground)) > 80 ? 1 : 0;
            EXPECT_GT(ink, 500) << "an empty body";
        }

        // Unticking removes this speaker's address alone, leaves the other entry, and makes
        // Disagree available again.
        terms.termNConditionDoNotShowAgain(false);
        EXPECT_EQ(stored(), QStringList{"other"});
        EXPECT_TRUE(terms.disagreeButton()->isEnabled());
        // Stored at every change, one entry however often it is ticked.
        terms.termNConditionDoNotShowAgain(true);
        EXPECT_EQ(stored(), (QStringList{"other", "AA:BB:CC:00:00:51"}));
        terms.termNConditionDoNotShowAgain(false);
        EXPECT_EQ(stored(), QStringList{"other"});
        terms.termNConditionDoNotShowAgain(true);
        EXPECT_EQ(stored(), (QStringList{"other", "AA:BB:CC:00:00:51"}));
        // Disagree is unavailable while the box is ticked.
        EXPECT_FALSE(terms.disagreeButton()->isEnabled());

        // Agreeing closes the window and sends the consent value 2; disagreeing, further down,
        // sends 1.
        terms.termnConditionAgreeButton();
        EXPECT_FALSE(terms.view()->isVisible());
        ASSERT_TRUE(pumpUntil([&] { return !sent(fake, QStringLiteral("SetKPI")).empty(); }));
        EXPECT_EQ(sent(fake, QStringLiteral("SetKPI")).back().values, QStringList{"2"});
    }
    ZQTermAndConditionsForOneSpeaker terms;
    terms.showTermsAndCondition(speaker);
    // This second window was opened after the first one was destroyed, so the answer can come from
    // no other window.
    terms.termnConditionDisagreeButton();
    EXPECT_FALSE(terms.view()->isVisible());
    // The fake speaker still holds the SetKPI from Agree, so the new command is the second one;
    // waiting for a non-empty list would succeed too early.
    ASSERT_TRUE(pumpUntil([&] { return sent(fake, QStringLiteral("SetKPI")).size() == 2; }));
    EXPECT_EQ(sent(fake, QStringLiteral("SetKPI")).back().values, QStringList{"1"});

    // A report of any speaker makes the window check its own value.
    testing::internal::CaptureStderr();
    // Two values are reported, 0 and then 2, and between them the log line must appear once. The
    // main queue is emptied after each post, so that the first check has read 0 before the value
    // changes to 2.
    speaker->setTermNConditionKpi(0);
    NotificationCenter::defaultCenter().post(KUICTermNConditionKPINotification);
    pumpMainQueue();
    speaker->setTermNConditionKpi(2);
    NotificationCenter::defaultCenter().post(KUICTermNConditionKPINotification);
    pumpMainQueue();
    const std::string log = testing::internal::GetCapturedStderr();
    size_t count = 0;
    // Counts the occurrences by searching again from one character past the last hit, so that the
    // same hit is not found twice.
    for (size_t at = log.find("Kpi value is unable to set"); at != std::string::npos; at = log.find("Kpi value is unable to set", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}

TEST_F(TermsWindowTest, ASpeakerWithoutAHardwareAddressStoresNothing)
{
    auto speaker = arrive(52);
    // Without a hardware address there is no key to store under, so the box opens disabled and
    // unticked.
    speaker->remoteDeviceInfo()->setRealMacAddress(QString());
    Defaults::standard().setList(kDoNotShowAgainKey, {QStringLiteral("other")});
    ZQTermAndConditionsForOneSpeaker terms;
    terms.showTermsAndCondition(speaker);
    EXPECT_FALSE(terms.doNotShowAgainBox()->isEnabled());
    EXPECT_FALSE(terms.doNotShowAgainBox()->isChecked());
    // Called directly, past the disabled box: the handler itself has to refuse, and the stored
    // list keeps its single entry.
    terms.termNConditionDoNotShowAgain(true);
    EXPECT_EQ(stored(), QStringList{"other"});
    terms.closeWindow();
}

TEST_F(TermsWindowTest, TwoOpenTermsWindowsKeepEachOthersChanges)
{
    auto first = arrive(53);
    first->remoteDeviceInfo()->setRealMacAddress(QStringLiteral("AA:BB:CC:00:00:53"));
    auto second = arrive(54);
    second->remoteDeviceInfo()->setRealMacAddress(QStringLiteral("AA:BB:CC:00:00:54"));
    Defaults::standard().setList(kDoNotShowAgainKey, {QStringLiteral("other")});
    ZQTermAndConditionsForOneSpeaker one;
    one.showTermsAndCondition(first);
    ZQTermAndConditionsForOneSpeaker two;
    two.showTermsAndCondition(second);
    // Both windows were opened while the list held just "other". Had each written back the list it
    // read on opening, the second tick would have dropped the first window's address.
    one.termNConditionDoNotShowAgain(true);
    two.termNConditionDoNotShowAgain(true);
    EXPECT_EQ(stored(), (QStringList{"other", "AA:BB:CC:00:00:53", "AA:BB:CC:00:00:54"}));
    one.termNConditionDoNotShowAgain(false);
    EXPECT_EQ(stored(), (QStringList{"other", "AA:BB:CC:00:00:54"}));
    // The helper itself: a copy read before another's write keeps that write.
    ZQDoNotShowAgainList stale = ZQDoNotShowAgainList::load();
    // Stored at this point are "other" and the second address. This adds "fresh" behind the back
    // of `stale`, which was loaded earlier. The removal through `stale` must work on the list as
    // stored now; writing its old copy would leave the second address alone and lose "fresh".
    ZQDoNotShowAgainList::load().add(QStringLiteral("fresh"));
    stale.remove(QStringLiteral("other"));
    EXPECT_EQ(stored(), (QStringList{"AA:BB:CC:00:00:54", "fresh"}));
    one.closeWindow();
    two.closeWindow();
}

// ---- rearrange list

namespace {

// Drag data of the list's own type with any bytes, so that the tests can offer malformed payloads.
// The caller owns the result.
QMimeData *payload(const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(ZQSourceListTableController::dragType(), bytes);
    return data;
}

// Packs the index into eight bytes in the machine's own byte order, the size that writeRows()
// produces. The array may start uninitialized because memcpy fills all of it.
QByteArray indexBytes(quint64 index)
{
    QByteArray bytes(sizeof(index), Qt::Uninitialized);
    std::memcpy(bytes.data(), &index, sizeof(index));
    return bytes;
}

// The titles in row order, read through the list's own row methods, so a test sees what a table
// would show.
QStringList names(const ZQSourceListTableController &list)
{
    QStringList out;
    for (int i = 0; i < list.numberOfRowsInTableView(); ++i)
        out << list.titleForRow(i);
    return out;
}

} // namespace

TEST(SourceRearrangeList, MovesByTheDropRowAndRefusesBadDrops)
{
    ZQSourceListTableController list;
    QList<std::shared_ptr<ZQSource>> sources;
    for (const char *name : {"A", "B", "C", "D"})
        sources.append(std::make_shared<ZQSource>(QString::fromLatin1(name), QString::fromLatin1(name)));
    list.setSources(sources);
    using Pos = ZQSourceListTableController::DropPosition;

    std::unique_ptr<QMimeData> drag(new QMimeData);
    ASSERT_TRUE(list.writeRows({0}, drag.get()));
    EXPECT_EQ(drag->data(ZQSourceListTableController::dragType()).size(), 8);
    // The drop row names a gap in the list as it was before the move. Gap 3 lies between C and D;
    // once A is taken out of row 0 that gap becomes row 2, which gives B, C, A, D.
    EXPECT_TRUE(list.acceptDrop(drag.get(), 3, Pos::Above));
    EXPECT_EQ(names(list), (QStringList{"B", "C", "A", "D"}));

    std::unique_ptr<QMimeData> last(payload(indexBytes(3)));
    // Moving up needs no such correction: D leaves row 3 and lands at row 0.
    EXPECT_TRUE(list.acceptDrop(last.get(), 0, Pos::Above));
    EXPECT_EQ(names(list), (QStringList{"D", "B", "C", "A"}));

    std::unique_ptr<QMimeData> same(payload(indexBytes(1)));
    // Dropping a row on the gap just above itself is accepted as a move, but the order stays the
    // same.
    EXPECT_TRUE(list.acceptDrop(same.get(), 1, Pos::Above));
    EXPECT_EQ(names(list), (QStringList{"D", "B", "C", "A"}));

    EXPECT_FALSE(list.validateDrop(1, Pos::On));
    std::unique_ptr<QMimeData> onto(payload(indexBytes(0)));
    // The payload is valid here, so the refusal rests on the drop position alone. validateDrop()
    // and acceptDrop() must agree on it.
    EXPECT_FALSE(list.acceptDrop(onto.get(), 1, Pos::On));
    std::unique_ptr<QMimeData> shortPayload(payload(QByteArray(4, '\0')));
    // Four bytes cannot hold the eight-byte index, so the length has to be checked before the
    // bytes are read.
    EXPECT_FALSE(list.acceptDrop(shortPayload.get(), 1, Pos::Above));
    std::unique_ptr<QMimeData> outOfRange(payload(indexBytes(4)));
    // Index 4 is the first one past the end of a four-row list.
    EXPECT_FALSE(list.acceptDrop(outOfRange.get(), 1, Pos::Above));
    std::unique_ptr<QMimeData> huge(payload(indexBytes(~quint64(0))));
    // The largest unsigned value would turn into -1 if it were narrowed to a signed int first, and
    // a test against the upper bound alone would then let it through.
    EXPECT_FALSE(list.acceptDrop(huge.get(), 1, Pos::Above));
    // None of the refused drops may have changed the order on its way out.
    EXPECT_EQ(names(list), (QStringList{"D", "B", "C", "A"}));

    list.setSources({sources.front()});
    std::unique_ptr<QMimeData> single(new QMimeData);
    EXPECT_FALSE(list.writeRows({0}, single.get())) << "one source: no drag";
}

// ---- playlists cell

TEST(PlaylistsCell, SelectedWinsOverPlaying)
{
    ZQPlaylistsCell cell;
    cell.resize(300, 31);
    cell.playlistName()->setText(QStringLiteral("Evening"));
    cell.songsCount()->setText(QStringLiteral("12"));
    cell.setPlaying(true);
    // Playing without selection uses the colour named for selected text; a selection in the row,
    // set further down, takes the hover colour instead.
    EXPECT_EQ(cell.mainColor(), cell.selectedTextColor());
    // The count is taken after the first setPlaying(true), so the second, equal call can be shown
    // to cause no change.
    const int changes = cell.colourChanges();
    cell.setPlaying(true);
    EXPECT_EQ(cell.colourChanges(), changes) << "the same value redraws nothing";

    // Outside a regular row the cell is never selected.
    EXPECT_FALSE(cell.isSelected());
    auto row = std::make_shared<ZQRegularTableRowView>();
    row->setSelected(true);
    cell.setRowView(row);
    // Playing is still set at this point, so the hover colour proves that the selection wins when
    // both hold.
    cell.changeTextColor();
    EXPECT_EQ(cell.mainColor(), cell.hoverTextColor());
    EXPECT_EQ(cell.highlightColor(), cell.normalTextColor());

    // Pixel probe: the name is drawn in the hover colour.
    QImage image = renderImage(&cell);
    const QColor hover = cell.hoverTextColor();
    bool found = false;
    // Searches the left half for the name and stops at the first match, since one pixel is proof
    // enough.
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() / 2 && !found; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Tests for a bluish pixel and not for the exact colour, because the edges of the
            // letters blend with the ground. A pixel of 40, 157, 253 passes: blue is above 120 and
            // more than 60 over red, and green is over red. Any grey fails, since its red and blue
            // are equal.
            found = pixel.blue() > 120 && pixel.blue() > pixel.red() + 60 && pixel.green() > pixel.red();
        }
    EXPECT_TRUE(found) << "no pixel in the hover blue " << hover.name().toStdString();
}

} // namespace qm::test
