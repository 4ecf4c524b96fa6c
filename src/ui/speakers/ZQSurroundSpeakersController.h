#pragma once
// The chooser behind the surround set-up: the five channel positions, the speakers that may
// still be placed around the main speaker, which positions a channel count shows, the placing,
// swapping and returning of speakers, whether every needed position is filled and which ones are
// sent. It watches each candidate while listed: one that joins a group or disconnects is taken
// out of its slot (kZQChannelNumberNeedUpdate follows), or the set-up closes when it sat in front
// left (kZQCloseSurroundSetup).
//
// Positions are named "fl", "c", "fr", "rl", "rr". A channel count outside 2..5 shows and sends
// nothing; an index or name that names no speaker or slot changes nothing. Speakers are compared
// by address.
//
// Main thread only; the model's notifications are taken on the main queue.

#include "model/ZQRequestConstants.h"
#include "platform/NotificationCenter.h"
#include "ui/speakers/ZQSurroundSpeakerNest.h"

#include <QList>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class ZQSpeaker;
class ZQSpeakersManager;

// kZQSurroundSpeakerNestDidUpdate and kZQChannelNumberNeedUpdate (model/ZQRequestConstants.h) are
// posted with the chooser as object.

class ZQSurroundSpeakersController : public QObject, public ZQSurroundSpeakerNestViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kMinimumChannels = 2;
    static constexpr int kMaximumChannels = 5;
    static constexpr int kRowHeight = 40;
    static inline const QString kCellIdentifier = QStringLiteral("ZQSurroundSpeakerCellIdentifier");

    // Positions in the order the searches walk them.
    enum Position { FrontLeft, Center, FrontRight, RearRight, RearLeft, PositionCount };

    // `manager` is where the candidates come from; it outlives the chooser.
    explicit ZQSurroundSpeakersController(ZQSpeakersManager &manager, QObject *parent = nullptr);
    ~ZQSurroundSpeakersController() override;

    // Hands over the slots (with their views) and names them; the chooser becomes each view's
    // delegate. The slots belong to the caller.
    void setNests(ZQSurroundSpeakerNest *fl, ZQSurroundSpeakerNest *center, ZQSurroundSpeakerNest *fr,
                  ZQSurroundSpeakerNest *rr, ZQSurroundSpeakerNest *rl);
    // The list that shows the candidates by name, optional.
    void setSpeakersTableView(QListWidget *table);
    QListWidget *speakersTableView() const { return m_speakersTableView; }

    ZQSurroundSpeakerNest *nest(Position position) const { return m_nests[position]; }
    ZQSurroundSpeakerNest *nestFl() const { return m_nests[FrontLeft]; }
    ZQSurroundSpeakerNest *nestCenter() const { return m_nests[Center]; }
    ZQSurroundSpeakerNest *nestFr() const { return m_nests[FrontRight]; }
    ZQSurroundSpeakerNest *nestRr() const { return m_nests[RearRight]; }
    ZQSurroundSpeakerNest *nestRl() const { return m_nests[RearLeft]; }

    std::shared_ptr<ZQSpeaker> mainSpeaker() const { return m_mainSpeaker; }
    void setMainSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) { m_mainSpeaker = speaker; }

    // The speakers that may still be placed, built (and their watching renewed) on the first read
    // after a reset.
    QList<std::shared_ptr<ZQSpeaker>> speakerListItems();
    // Drops the list; the next read builds it again.
    void resetSpeakerListItems();

    // Whether a speaker of that type is a soundbar (type 2).
    static bool isSoundbar(const std::shared_ptr<ZQSpeaker> &speaker);

    // Stores the main speaker and puts it into its place: centre for a soundbar, the slot of its
    // surround channel, else front left.
    void updateMainSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // Shows the positions of a layout of `channels`, then resetNests().
    void updateNestsByChannel(int channels);
    // Empties every slot but front left, and drops the candidate list.
    void resetNests();
    void addSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, ZQSurroundSpeakerNest *nest);
    void removeSpeakerFromNest(ZQSurroundSpeakerNest *nest);

    // ---- ZQSurroundSpeakerNestViewDelegate
    void speakerDidAddAtIndex(qint64 index, ZQSurroundSpeakerNestView *view) override;
    bool isAllowChangeStateForNest(ZQSurroundSpeakerNestView *view) override;
    void speakerSwipe(const QString &source, const QString &toDst) override;

    // Every slot the layout needs is filled (none missing, and the count is one of the layouts).
    bool isReadyForRequestAtChannelNumber(int channels) const;
    // The empty slots the layout needs filled before the arrangement can be tested, in the order
    // front left, centre, front right, rear left, rear right.
    QList<Position> missingPositionsAtChannelNumber(int channels) const;
    // The filled slots of the layout that do not hold the main speaker, in sending order.
    QList<ZQSurroundSpeakerNest *> speakersNestsAtChannelNumber(int channels) const;

    ZQSurroundSpeakerNest *searchNestAtNestView(const ZQSurroundSpeakerNestView *view) const;
    ZQSurroundSpeakerNest *searchNestAtPositionName(const QString &name) const;
    ZQSurroundSpeakerNest *searchNestAtSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) const;

    // A watched candidate joined a group or disconnected.
    void speakerDidDisconnect(const std::shared_ptr<ZQSpeaker> &speaker);
    // Stops watching every candidate.
    void removeObserver();
    // How many candidates are watched (one subscription pair each).
    int watchedCount() const { return int(m_watched.size()); }

    // The candidate list's drags: the rows as an index-set archive; a drop of a slot's name
    // returns its speaker (unless it is the main speaker's slot). Drops from inside only.
    QMimeData *mimeDataForRows(const QList<int> &rows) const;
    bool canDropOnList(const QObject *source, const QMimeData *data) const;
    bool dropOnList(const QObject *source, const QMimeData *data);

private:
    struct Watch
    {
        std::shared_ptr<ZQSpeaker> speaker;
        qm::ObserverToken joined;
        qm::ObserverToken disconnected;
    };

    void subscribeNotificationSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void postNestDidUpdate();
    void reloadTable();
    bool isCandidate(const std::shared_ptr<ZQSpeaker> &speaker) const;
    bool filled(Position position) const;
    bool holdsMain(const ZQSurroundSpeakerNest *nest) const;

    ZQSpeakersManager &m_manager;
    std::array<ZQSurroundSpeakerNest *, PositionCount> m_nests{};
    QPointer<QListWidget> m_speakersTableView;
    std::shared_ptr<ZQSpeaker> m_mainSpeaker;
    std::optional<QList<std::shared_ptr<ZQSpeaker>>> m_speakerListItems;
    std::vector<std::unique_ptr<Watch>> m_watched;
};
