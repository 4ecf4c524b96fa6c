#pragma once
// Finds the application's resources (command templates, images, localisation tables) in the
// build tree and when installed; looks up localised texts by key.

#include <QString>

namespace qm {

class Resources
{
public:
    // The resource root: $QM_RESOURCE_DIR when set, else <binary dir>/../share/quillmesh
    // (both the build tree and an installation lay it out so), else the source tree's resources/.
    static QString rootDirectory();
    // Overrides the root (tests); an empty text restores the search above.
    static void setRootDirectory(const QString &directory);

    // Path of a resource file below the root, e.g. ("templates", "UICSetVolume", "xml");
    // empty when the file does not exist. Names that would leave the folder give nothing.
    static QString path(const QString &folder, const QString &name, const QString &extension = QString());
    // Whole contents of a resource file as UTF-8 text; a null text when it does not exist.
    static QString readText(const QString &folder, const QString &name, const QString &extension = QString());

    // Loads the localisation tables of the root's translations/ into the application.
    static bool installTranslations();
};

// The localised text of `key`, or the key itself when no table has it.
QString localized(const char *key);
QString localized(const QString &key);

} // namespace qm
