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
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        merged.insert(it.key(), it.value());
    results.insert(kind, merged);
}
