/*
 * Tests a typed playlist name against the stored ones and reports the first failed test as a
 * message key. A caller passes storedNames() to check() and, when accepted() holds, stores the
 * verdict's name, not the raw text.
 */
#include "ui/library/ZQPlaylistNameRule.h"

#include "model/content/ZQPlaylistsManager.h"
#include "model/util/Categories.h"

namespace ZQPlaylistNameRule {

// With "Jazz" stored, " Jazz " is trimmed and refused as a duplicate, while "jazz" is accepted.
Verdict check(const QString &typed, const QStringList &storedNames)
{
    Verdict verdict;
    verdict.name = typed.trimmed();
    if (verdict.name.isEmpty()) {
        verdict.refusalKey = QString::fromLatin1(kEmptyNameKey);
    } else if (qm::isStringWithSpecialCharacters(verdict.name)) {
        verdict.refusalKey = QString::fromLatin1(kSpecialCharactersKey);
        verdict.clearField = true;
    } else if (storedNames.contains(verdict.name, Qt::CaseSensitive)) {
        // The stored form is trimmed: the trimmed text is what would collide.
        verdict.refusalKey = QString::fromLatin1(kDuplicateNameKey);
    }
    return verdict;
}

QStringList storedNames()
{
    QStringList names;
    for (const auto &playlist : ZQPlaylistsManager::sharedInstance().playlists())
        if (playlist)
            names << playlist->name();
    return names;
}

} // namespace ZQPlaylistNameRule
