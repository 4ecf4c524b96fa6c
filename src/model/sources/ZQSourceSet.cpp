/*
 * Each change copies the member list, edits the copy and stores it whole, so a loop over an
 * earlier copy is not disturbed. Reading and storing are separate steps, so two writers at once
 * could lose a change. Only insertSource keeps duplicates out; setInternalSourceSet stores what it
 * is given, and isEqual relies on there being none.
 */
#include "model/sources/ZQSourceSet.h"

#include "model/sources/ZQSource.h"

ZQSourceSet::ZQSourceSet(qsizetype capacity)
{
    Sources members;
    // Capacity only reserves memory: a negative one counts as zero, and the set can grow past it.
    members.reserve(capacity > 0 ? capacity : 0);
    m_internalSourceSet.set(std::move(members));
}

std::shared_ptr<ZQSourceSet> ZQSourceSet::sourceSetWithCapacity(qsizetype capacity)
{
    return std::make_shared<ZQSourceSet>(capacity);
}

bool ZQSourceSet::contains(const Sources &members, const std::shared_ptr<ZQSource> &source)
{
    // The pointer test comes first, so two nulls match and isEqual is not called on a null member.
    for (const auto &member : members)
        if (member == source || (member && member->isEqual(source)))
            return true;
    return false;
}

void ZQSourceSet::insertSource(const std::shared_ptr<ZQSource> &source)
{
    if (!source)
        return;
    Sources members = internalSourceSet();
    if (contains(members, source))
        return;
    members.append(source);
    setInternalSourceSet(members);
}

void ZQSourceSet::insertSources(const std::unordered_set<std::shared_ptr<ZQSource>> &sources)
{
    for (const auto &source : sources)
        insertSource(source);
}

void ZQSourceSet::removeSource(const std::shared_ptr<ZQSource> &source)
{
    if (!source)
        return;
    Sources members = internalSourceSet();
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (members[i] == source || (members[i] && members[i]->isEqual(source))) {
            members.removeAt(i);
            setInternalSourceSet(members);
            return;
        }
    }
}

bool ZQSourceSet::containsSource(const std::shared_ptr<ZQSource> &source) const
{
    return source && contains(internalSourceSet(), source);
}

std::shared_ptr<ZQSource> ZQSourceSet::sourceWithIdentifier(const QString &identifier) const
{
    // QString compares null and empty as equal, so without this test a null text would find a
    // member whose identifier is empty.
    if (identifier.isNull())
        return nullptr;
    for (const auto &member : internalSourceSet())
        if (member && member->identifier() == identifier)
            return member;
    return nullptr;
}

std::shared_ptr<ZQSource> ZQSourceSet::sourceWithName(const QString &name) const
{
    if (name.isNull())
        return nullptr;
    for (const auto &member : internalSourceSet())
        if (member && member->name() == name)
            return member;
    return nullptr;
}

bool ZQSourceSet::isEqual(const ZQSourceSet &other) const
{
    if (&other == this)
        return true;
    const Sources mine = internalSourceSet();
    const Sources theirs = other.internalSourceSet();
    if (mine.size() != theirs.size())
        return false;
    // With equal sizes and no duplicates one direction is enough: {A, B} against {A, C} fails at
    // B.
    for (const auto &member : mine)
        if (!contains(theirs, member))
            return false;
    return true;
}
