/*
 * Combines the answers of several sources into one dictionary per kind and works out which of the
 * asked sources have stayed silent.
 */
#include "model/content/ZQGlobalSearchManager.h"

ZQGlobalSearchManager &ZQGlobalSearchManager::sharedInstance()
{
    static ZQGlobalSearchManager *store = new ZQGlobalSearchManager;
    return *store;
}

void ZQGlobalSearchManager::mergeFirstAnswers(Results &results, const QString &kind, const ItemsByName &found)
{
    ItemsByName merged = found;
    const ItemsByName before = results.value(kind);
    // Earlier entries are written over the new ones, so they win: a name held with 3 items keeps
    // them when 5 arrive.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        merged.insert(it.key(), it.value());
    results.insert(kind, merged);
}

void ZQGlobalSearchManager::addAskedSources(const QStringList &names)
{
    for (const QString &name : names)
        if (!name.isEmpty() && !m_asked.contains(name))
            m_asked.append(name);
}

QStringList ZQGlobalSearchManager::sourcesWithoutAnswer() const
{
    auto answered = [](const Results &results, const QString &name) {
        // Only the name counts, so a source that answered with an empty list is not silent.
        for (const ItemsByName &byName : results)
            if (byName.contains(name))
                return true;
        return false;
    };
    QStringList silent;
    for (const QString &name : m_asked)
        if (!answered(m_cp, name) && !answered(m_dms, name))
            silent.append(name);
    return silent;
}
