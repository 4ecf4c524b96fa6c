// The per-speaker terms window (consent commands, the do-not-show-again list), the source
// rearrange list (moves, refused drops and payloads) and the playlists cell's colours.

#include "ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQDMSSource.h"
#include "platform/Defaults.h"
#include "support/model/RecordingSpeaker.h"
#include "support/ui/RenderToPng.h"
#include "ui/shell/ZQPlaylistsCell.h"
#include "ui/shell/ZQSourceListTableController.h"
#include "ui/shell/ZQTermAndConditionsForOneSpeaker.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"

#include <QCheckBox>
#include <QMimeData>
#include <QTextEdit>

#include <cstdlib>
#include <cstring>

namespace qm::test {

class TermsWindowTest : public ShellSpeakersTest
{
protected:
    std::vector<SentCommand> sent(FakeSpeaker &fake, const QString &name)
    {
        std::vector<SentCommand> out;
        for (const auto &request : fake.requests())
            if (auto command = parseSentCommand(QString::fromStdString(request.text)); command && command->name == name)
                out.push_back(*command);
        return out;
    }
    QStringList stored() const
    {
        QStringList out;
        for (const QVariant &entry : Defaults::standard().value(kDoNotShowAgainKey).toList())
            out << entry.toString();
        return out;
    }
};

TEST(TermsText, IsChosenByLanguageAndFallsBackToTheEnglishText)
{
    const struct {
        const char *locale;
        const char *resource;
    } cases[] = {
        {"en_US", "usa_eng_pp_150227"}, {"en_GB", "gbr_eng_pp_150227"}, {"de_DE", "deu_deu_pp_14"},
        {"ko_KR", "Terms_KOR"},         {"zh_CN", "chn_zho_pp_150310"}, {"zh_HK", "hkg_eng_pp_150227"},
        {"nb_NO", "nor_nor_pp_14"},     {"pt_BR", "usa_eng_pp_150227"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZQTermAndConditionsForOneSpeaker::termsResourceName(QLocale(QString::fromLatin1(c.locale))),
                  QString::fromLatin1(c.resource))
            << c.locale;
    // Only the English text ships: every language reads it.
    const QString english = ZQTermAndConditionsForOneSpeaker::termsText(QLocale(QStringLiteral("en_US")));
    EXPECT_FALSE(english.isEmpty());
    EXPECT_EQ(ZQTermAndConditionsForOneSpeaker::termsText(QLocale(QStringLiteral("de_DE"))), english);
}

TEST_F(TermsWindowTest, AsksTheConsentAndKeepsTheDoNotShowAgainList)
{
    auto speaker = arrive(51);
    speaker->remoteDeviceInfo()->setRealMacAddress(QStringLiteral("AA:BB:CC:00:00:51"));
    FakeSpeaker &fake = fakeOf(speaker);
    Defaults::standard().setList(kDoNotShowAgainKey, {QStringLiteral("AA:BB:CC:00:00:51"), QStringLiteral("other")});

    {
        ZQTermAndConditionsForOneSpeaker terms;
        terms.showTermsAndCondition(speaker);
        ASSERT_TRUE(pumpUntil([&] { return !sent(fake, QStringLiteral("GetKPI")).empty(); }));
        EXPECT_TRUE(terms.doNotShowAgainBox()->isChecked()) << "a listed address opens ticked";
        ASSERT_FALSE(renderToPng(terms.view(), QStringLiteral("terms_window")).isEmpty());
        // The body holds the terms, drawn: many pixels of the text view differ from its ground.
        EXPECT_TRUE(terms.termsTextView()->toPlainText().contains(QStringLiteral("Agree"))) << "the English terms";
        {
            const QImage shot = qm::test::renderImage(terms.view());
            QWidget *viewport = terms.termsTextView()->viewport();
            const QRect body(viewport->mapTo(terms.view(), QPoint(0, 0)), viewport->size());
            const QRgb ground = shot.pixel(body.right() - 2, body.bottom() - 2);
            int ink = 0;
            for (int y = body.top(); y <= body.bottom(); ++y)
                for (int x = body.left(); x <= body.right(); ++x)
                    ink += std::abs(qGray(shot.pixel(x, y)) - qGray(ground)) > 80 ? 1 : 0;
            EXPECT_GT(ink, 500) << "an empty body";
        }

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
        EXPECT_FALSE(terms.disagreeButton()->isEnabled());

        terms.termnConditionAgreeButton();
        EXPECT_FALSE(terms.view()->isVisible());
        ASSERT_TRUE(pumpUntil([&] { return !sent(fake, QStringLiteral("SetKPI")).empty(); }));
        EXPECT_EQ(sent(fake, QStringLiteral("SetKPI")).back().values, QStringList{"2"});
    }
    ZQTermAndConditionsForOneSpeaker terms;
    terms.showTermsAndCondition(speaker);
    terms.termnConditionDisagreeButton();
    EXPECT_FALSE(terms.view()->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return sent(fake, QStringLiteral("SetKPI")).size() == 2; }));
    EXPECT_EQ(sent(fake, QStringLiteral("SetKPI")).back().values, QStringList{"1"});

    // A report of any speaker makes the window check its own value.
    testing::internal::CaptureStderr();
    speaker->setTermNConditionKpi(0);
    NotificationCenter::defaultCenter().post(KUICTermNConditionKPINotification);
    pumpMainQueue();
    speaker->setTermNConditionKpi(2);
    NotificationCenter::defaultCenter().post(KUICTermNConditionKPINotification);
    pumpMainQueue();
    const std::string log = testing::internal::GetCapturedStderr();
    size_t count = 0;
    for (size_t at = log.find("Kpi value is unable to set"); at != std::string::npos; at = log.find("Kpi value is unable to set", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}

// ---- rearrange list

namespace {

QMimeData *payload(const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(ZQSourceListTableController::dragType(), bytes);
    return data;
}

QByteArray indexBytes(quint64 index)
{
    QByteArray bytes(sizeof(index), Qt::Uninitialized);
    std::memcpy(bytes.data(), &index, sizeof(index));
    return bytes;
}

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
    EXPECT_TRUE(list.acceptDrop(drag.get(), 3, Pos::Above));
    EXPECT_EQ(names(list), (QStringList{"B", "C", "A", "D"}));

    std::unique_ptr<QMimeData> last(payload(indexBytes(3)));
    EXPECT_TRUE(list.acceptDrop(last.get(), 0, Pos::Above));
    EXPECT_EQ(names(list), (QStringList{"D", "B", "C", "A"}));

    std::unique_ptr<QMimeData> same(payload(indexBytes(1)));
    EXPECT_TRUE(list.acceptDrop(same.get(), 1, Pos::Above));
    EXPECT_EQ(names(list), (QStringList{"D", "B", "C", "A"}));

    EXPECT_FALSE(list.validateDrop(1, Pos::On));
    std::unique_ptr<QMimeData> onto(payload(indexBytes(0)));
    EXPECT_FALSE(list.acceptDrop(onto.get(), 1, Pos::On));
    std::unique_ptr<QMimeData> shortPayload(payload(QByteArray(4, '\0')));
    EXPECT_FALSE(list.acceptDrop(shortPayload.get(), 1, Pos::Above));
    std::unique_ptr<QMimeData> outOfRange(payload(indexBytes(4)));
    EXPECT_FALSE(list.acceptDrop(outOfRange.get(), 1, Pos::Above));
    std::unique_ptr<QMimeData> huge(payload(indexBytes(~quint64(0))));
    EXPECT_FALSE(list.acceptDrop(huge.get(), 1, Pos::Above));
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
    EXPECT_EQ(cell.mainColor(), cell.selectedTextColor());
    const int changes = cell.colourChanges();
    cell.setPlaying(true);
    EXPECT_EQ(cell.colourChanges(), changes) << "the same value redraws nothing";

    // Outside a regular row the cell is never selected.
    EXPECT_FALSE(cell.isSelected());
    auto row = std::make_shared<ZQRegularTableRowView>();
    row->setSelected(true);
    cell.setRowView(row);
    cell.changeTextColor();
    EXPECT_EQ(cell.mainColor(), cell.hoverTextColor());
    EXPECT_EQ(cell.highlightColor(), cell.normalTextColor());

    // Pixel probe: the name is drawn in the hover colour.
    QImage image = renderImage(&cell);
    const QColor hover = cell.hoverTextColor();
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() / 2 && !found; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            found = pixel.blue() > 120 && pixel.blue() > pixel.red() + 60 && pixel.green() > pixel.red();
        }
    EXPECT_TRUE(found) << "no pixel in the hover blue " << hover.name().toStdString();
}

} // namespace qm::test
