#pragma once
// An unordered set of content sources with look-up by identifier and by name. Membership follows
// the sources' own equality (same kind, same identifier, same speaker), so two unbound sources with
// one identifier are both members.
//
// The members are held as one list that is replaced whole under a lock: a reader gets the old or
// the new list and may keep using it. Changes are the owner's, one writer at a time (the speaker
// fills its sets on the main queue, and builds a new set before it publishes it).

#include "model/util/Property.h"

#include <QList>
#include <QString>

#include <memory>
#include <unordered_set>

class ZQSource;

class ZQSourceSet
{
public:
    using Sources = QList<std::shared_ptr<ZQSource>>;

    ZQSourceSet() : ZQSourceSet(kDefaultCapacity) {}
    explicit ZQSourceSet(qsizetype capacity);

    static std::shared_ptr<ZQSourceSet> sourceSet() { return sourceSetWithCapacity(kDefaultCapacity); }
    static std::shared_ptr<ZQSourceSet> sourceSetWithCapacity(qsizetype capacity);

    // Nothing for none or when an equal source is already a member.
    void insertSource(const std::shared_ptr<ZQSource> &source);
    void insertSources(const std::unordered_set<std::shared_ptr<ZQSource>> &sources);
    // Removes the equal member; none is ignored.
    void removeSource(const std::shared_ptr<ZQSource> &source);
    bool containsSource(const std::shared_ptr<ZQSource> &source) const;
    bool containsSourceWithID(const QString &identifier) const { return sourceWithIdentifier(identifier) != nullptr; }
    // The first member found with exactly this identifier (or name); none for a null text. Which
    // of several matches is not fixed.
    std::shared_ptr<ZQSource> sourceWithIdentifier(const QString &identifier) const;
    std::shared_ptr<ZQSource> sourceWithName(const QString &name) const;

    qsizetype count() const { return internalSourceSet().size(); }
    // A copy of the members, in no fixed order; iterate this.
    Sources allSources() const { return internalSourceSet(); }
    // Both hold equal member sets.
    bool isEqual(const ZQSourceSet &other) const;

    Sources internalSourceSet() const { return m_internalSourceSet.get(); }
    void setInternalSourceSet(const Sources &sources) { m_internalSourceSet.set(sources); }

private:
    static constexpr qsizetype kDefaultCapacity = 10;
    static bool contains(const Sources &members, const std::shared_ptr<ZQSource> &source);

    qm::Property<Sources> m_internalSourceSet;
};
