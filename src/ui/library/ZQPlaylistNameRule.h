#pragma once
// The one rule for the name of a local playlist, wherever it is typed (the create-playlist
// dialog, the playlist page's create and rename pop-ups, the list's in-place rename): trimmed
// of white space at both ends, not empty, none of . \ / : * " < > | ?, and not equal
// (case-sensitive) to a stored name. The field itself keeps input within 64 UTF-8 bytes
// (ZQLengthRestrictedTextFieldCell). Main thread only.

#include <QString>
#include <QtGlobal>
#include <QStringList>

namespace ZQPlaylistNameRule {

struct Verdict
{
    // The name to store: the typed text trimmed.
    QString name;
    // The localisation key of the refusal's toast; empty when the name may be stored.
    QString refusalKey;
    // The refusal empties the name field (a forbidden character).
    bool clearField = false;

    bool accepted() const { return refusalKey.isEmpty(); }
};

inline constexpr const char *kEmptyNameKey = QT_TRID_NOOP("PC_APP_PENDING_STRING57");
inline constexpr const char *kSpecialCharactersKey = QT_TRID_NOOP("HTS_SID_PLAYLIST_NAMES_NOT_CONTAIN_SPECIAL");
inline constexpr const char *kDuplicateNameKey =
    QT_TRID_NOOP("A playlist with the selected name already exists. Please choose a different name.");

// `storedNames` are the names of every stored playlist, the one being renamed included: keeping a
// playlist's own name is refused like any other stored name.
Verdict check(const QString &typed, const QStringList &storedNames);
// The names of the shared store's playlists, in its order.
QStringList storedNames();

} // namespace ZQPlaylistNameRule
