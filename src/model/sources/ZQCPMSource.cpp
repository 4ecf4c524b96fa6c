/*
 * Turns calls on a music service into command templates with text values and sends them to a
 * speaker. Browsing, search and mode commands go through sendToSpeaker to the source's own
 * speaker, while a few go to the selected speaker instead. Plays started by playMusicItem and
 * playSelected pass through sendPlayRequest, which also keeps the request until
 * takeSentPlayRequest collects it. Selected items are ordered by content id and written as markup
 * before they are sent.
 */
#include "model/sources/ZQCPMSource.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/ZQSpeakerLink.h"
#include "platform/Log.h"
#include "platform/TextValue.h"

#include <algorithm>
#include <utility>

std::shared_ptr<ZQCPMSourceSubMenu> ZQCPMSourceSubMenu::subMenuWithName(const QString &name, const QString &identifier)
{
    auto menu = std::make_shared<ZQCPMSourceSubMenu>();
    menu->setName(name);
    menu->setIdentifier(identifier);
    return menu;
}

void ZQCPMSource::sendToSpeaker(const QString &templateName, const TemplateValues &values)
{
    const auto target = speaker();
    if (!target) {
        qm::log(QStringLiteral("No speaker for %1: %2 not sent").arg(name(), templateName));
        return;
    }
    ZQSpeakerAction::startActionWithTemplate(templateName, values, target);
}

// Does not look at the source's own speaker, so these commands go out even when the source has
// none.
void ZQCPMSource::sendToSelectedSpeaker(const QString &templateName, const TemplateValues &values)
{
    ZQSpeakerAction::startActionToSelectedSpeakerWithTemplate(templateName, values);
}

// Paging commands share this form: the first index and the item count travel as decimal text, and
// the call returns without a result.
void ZQCPMSource::getCurrentRadioListFromIndex(quint64 start, quint64 count)
{
    sendToSpeaker(kCPMGetCurrentRadioList, {number(start), number(count)});
}

void ZQCPMSource::selectRadioListWithContentId(const QString &contentId, quint64 start, quint64 count)
{
    sendToSpeaker(kCPMGetSelectRadioList, {contentId, number(start), number(count)});
}

void ZQCPMSource::selectUpperRadioListFromIndex(quint64 start, quint64 count)
{
    sendToSpeaker(kCPMGetUpperRadioList, {number(start), number(count)});
}

void ZQCPMSource::browseMainFromIndex(quint64 start, quint64 count)
{
    sendToSpeaker(kCPMBrowseMain, {number(start), number(count)});
}

// The order matters: "R&B" first becomes "R&amp;B", then "R%26amp%3BB". Percent-encoding first
// would hide the ampersand from the entity step.
QString ZQCPMSource::encodedSearchText(const QString &text)
{
    // Only unreserved characters stay as they are: every reserved one is encoded.
    return qm::percentEncode(qm::htmlEscape(text), qm::kPercentUnreserved);
}

void ZQCPMSource::searchQuery(const QString &text, quint64 start, quint64 count)
{
    sendToSpeaker(kCPMSearchQuery, {encodedSearchText(text), number(start), number(count)});
}

// The request is passed on as ready-made data, with no template or encoding; the paging arguments
// are not used.
void ZQCPMSource::universalSearchQuery(const QString &request, quint64, quint64)
{
    if (const auto target = speaker())
        target->performActionWithData(request);
}

void ZQCPMSource::playMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    playMusicItem(item, speaker());
}

void ZQCPMSource::playMusicItem(const std::shared_ptr<ZQMusicItem> &item, const std::shared_ptr<ZQSpeakerLink> &target)
{
    if (!item || !target)
        return;
    // The content id doubles as the queue start: id "12" gives 12, and a negative id gives 0,
    // because the cast to unsigned would otherwise make it a huge index.
    sendPlayRequest({kCPMSetPlaySelect, {item->contentId()},
                     quint64(std::max<qint64>(0, qm::longLongValue(item->contentId()))), target});
}

// The target is held weakly, so a kept request does not keep a speaker alive; if the speaker is
// gone, nothing is sent and the previously kept request stays.
void ZQCPMSource::sendPlayRequest(const PlayRequest &request)
{
    const auto target = request.target.lock();
    if (!target)
        return;
    if (request.queueStart)
        target->setQ_startindex(*request.queueStart);
    ZQSpeakerAction::startActionWithTemplate(request.command, request.values, target);
    // Kept before the play mark, which is what its follower reacts to.
    m_sentPlay = request;
    target->sendPlayPauseAction();
}

std::optional<ZQCPMSource::PlayRequest> ZQCPMSource::takeSentPlayRequest()
{
    // Emptied as it is read, so a second call without a new play returns nothing.
    return std::exchange(m_sentPlay, std::nullopt);
}

namespace {
// Text order in which runs of digits compare by their value: "tr9" before "tr10", "2" before "10".
int cpmSourceNumericAwareCompare(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // Leading zeros are skipped but one digit is always kept, so "007" equals "7" and
            // "000" equals "0".
            qsizetype si = i, sj = j;
            while (si + 1 < ei && a.at(si) == QLatin1Char('0'))
                ++si;
            while (sj + 1 < ej && b.at(sj) == QLatin1Char('0'))
                ++sj;
            // Without leading zeros the longer run is the larger number; runs of equal length
            // compare as text. No conversion takes place, so ids of any length cannot overflow.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            if (const int c = QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj)); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up: the one with characters left sorts later, so "tr" comes before "tr1".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}
} // namespace

QString ZQCPMSource::playSelectionMarkup(const Items &items)
{
    // Null items are dropped before sorting because the comparison dereferences both sides.
    Items sorted;
    for (const auto &item : items)
        if (item)
            sorted.append(item);
    // A stable sort keeps the given order for ids that compare equal, such as "7" and "07".
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return cpmSourceNumericAwareCompare(a->contentId(), b->contentId()) < 0;
    });
    return itemsMarkup(sorted);
}

QString ZQCPMSource::itemsMarkup(const Items &items)
{
    QString markup;
    for (const auto &item : items)
        if (item)
            markup += QStringLiteral("<item>") + qm::htmlEscape(item->contentId()) + QStringLiteral("</item>");
    return markup;
}

void ZQCPMSource::playSelected(const Items &items)
{
    const auto target = speaker();
    if (!target)
        return;
    // Passed as markup because itemsMarkup has already escaped the ids inside the tags. The queue
    // start is 0 whatever was selected.
    sendPlayRequest({kCPMSetPlaySelectItems, {TemplateValue::markup(playSelectionMarkup(items))}, 0, target});
}

// Does not go through sendPlayRequest: no queue start is set and nothing is kept for
// takeSentPlayRequest.
void ZQCPMSource::playCpPlaylistSelectedTrack(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item)
        return;
    sendToSpeaker(kCPMSetPlayCpPlaylistTrack, {item->contentId()});
    if (const auto target = speaker())
        target->sendPlayPauseAction();
}

// The play mark comes before the command here, and goes to the source's own speaker while the
// command goes to the selected one.
void ZQCPMSource::skipCurrentTrack()
{
    if (const auto target = speaker())
        target->sendPlayPauseAction();
    sendToSelectedSpeaker(kCPMSkipCurrentTrack);
}

void ZQCPMSource::setPreviousTrack()
{
    if (const auto target = speaker())
        target->sendPlayPauseAction();
    sendToSpeaker(kCPMSetPreviousTrack);
}

void ZQCPMSource::setNewRepeatMode(const QString &mode)
{
    sendToSpeaker(kCPMSetRepeatMode, {mode});
}

void ZQCPMSource::setNewShuffleMode(const QString &mode)
{
    sendToSpeaker(kCPMSetToggleShuffle, {mode});
}

void ZQCPMSource::cpSubMenu()
{
    sendToSpeaker(kCPMGetCpSubMenu);
}

bool ZQCPMSource::setSelectCpSubMenuWithIndex(quint64 index, quint64 start, quint64 count)
{
    // With three sub-menus, 0 to 2 pass; with none, even 0 is refused. A null entry is refused
    // too, since its identifier is read below.
    if (index >= quint64(m_submenus.size()) || !m_submenus[qsizetype(index)]) {
        qm::log(QStringLiteral("Sub-menu index %1 out of range (%2 sub-menus) for %3: ignored")
                    .arg(index)
                    .arg(m_submenus.size())
                    .arg(name()));
        return false;
    }
    // Stored at once, without waiting for the speaker's answer.
    m_selectedSubmenuIndex = index;
    sendToSpeaker(kCPMSetSelectCpSubMenu, {m_submenus[qsizetype(index)]->identifier(), number(start), number(count)});
    return true;
}

void ZQCPMSource::takePlaylist()
{
    sendToSelectedSpeaker(kCPMGetCpPlayerPlaylist, {QStringLiteral("0"), QStringLiteral("0")});
}
