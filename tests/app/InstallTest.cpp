// `cmake --install` lays out a program that runs from its prefix, with nothing stray.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "RunProgram.h"

namespace {

using qm::test::bareEnvironment;
using qm::test::runProgram;

// Installs the build tree once into a temporary prefix and lets the tests look at the result from
// several sides. SetUpTestSuite keeps the folder and the outcome of the install in static members,
// SetUp stops a test whose install did not succeed, and the tests then compare the file list,
// check the desktop entry and start the installed program. The prefix is shared, so a test that
// changed files in it would disturb the others.
class Install : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_prefix = std::make_unique<QTemporaryDir>();
        // A failed assertion returns from this function alone and leaves s_install at its
        // defaults, whose started is false, so SetUp's check cannot pass by accident.
        ASSERT_TRUE(s_prefix->isValid());
        s_install = runProgram(QStringLiteral(QM_CMAKE_COMMAND),
                               {QStringLiteral("--install"), QStringLiteral(QM_BUILD_ROOT), QStringLiteral("--prefix"),
                                s_prefix->path()},
                               QProcessEnvironment::systemEnvironment());
    }
    // Destroying the QTemporaryDir deletes the whole installed tree, so this must wait until the
    // last test has run.
    static void TearDownTestSuite() { s_prefix.reset(); }

    void SetUp() override
    {
        // Checked before the status: a program that never started has status -1 and an empty err,
        // which would explain nothing.
        ASSERT_TRUE(s_install.started);
        ASSERT_EQ(s_install.status, 0) << s_install.err.toStdString();
    }

    static QString prefix() { return s_prefix->path(); }

    static QStringList installedFiles()
    {
        QStringList files;
        // Hidden and System bring in dot files and broken links, which the default listing would
        // pass over. Directories are not listed, so an empty one goes unnoticed.
        QDirIterator it(prefix(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(prefix()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    static inline std::unique_ptr<QTemporaryDir> s_prefix;
    static inline qm::test::ProgramRun s_install;
};

TEST_F(Install, PutsOnlyTheProgramItsEntryItsIconAndItsResources)
{
    // Each [^/.][^/]* stands for one path component without a leading dot. Images may lie at most
    // one folder deep: images/a/b.png matches, images/a/b/c.png does not.
    const QRegularExpression expected(QStringLiteral("^(bin/quillmesh"
                                                     "|share/applications/quillmesh\\.desktop"
                                                     "|share/icons/hicolor/scalable/apps/quillmesh\\.svg"
                                                     "|share/quillmesh/templates/[^/.][^/]*\\.xml"
                                                     "|share/quillmesh/images/([^/.][^/]*/)?[^/.][^/]*\\.(svg|png|jpg)"
                                                     "|share/quillmesh/tables/[^/.][^/]*\\.plist"
                                                     "|share/quillmesh/documents/[^/.][^/]*\\.(pdf|txt)"
                                                     "|share/quillmesh/translations/[^/.][^/]*\\.qm)$"));
    const QStringList files = installedFiles();
    for (const QString &file : files)
        EXPECT_TRUE(expected.match(file).hasMatch()) << "stray: " << file.toStdString();
    // The loop above rejects extras only and would pass on an empty list, so the files the program
    // cannot do without are asked for by name.
    for (const char *needed : {"bin/quillmesh", "share/applications/quillmesh.desktop",
                               "share/icons/hicolor/scalable/apps/quillmesh.svg", "share/quillmesh/translations/quillmesh_en.qm"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(needed))) << needed;
    // Every command template of the source tree goes along.
    const QStringList templates = QDir(QStringLiteral(QM_SOURCE_ROOT "/resources/templates"))
                                      .entryList({QStringLiteral("*.xml")}, QDir::Files);
    // Without this, a wrong source path would give an empty list and the loop below would check
    // nothing.
    ASSERT_FALSE(templates.isEmpty());
    for (const QString &name : templates)
        EXPECT_TRUE(files.contains(QStringLiteral("share/quillmesh/templates/") + name)) << name.toStdString();
}

TEST_F(Install, DesktopEntryIsValidAndNamesTheInstalledProgramAndIcon)
{
    const QString entry = prefix() + QStringLiteral("/share/applications/quillmesh.desktop");
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing validator fails the test instead of skipping it.
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing (scripts/setup installs it)";
    const auto run = runProgram(validator, {entry}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString(); // no warnings or hints either

    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    // The whole Exec value is taken as a file name under bin, so an entry with arguments, such as
    // "quillmesh %U", would fail here.
    EXPECT_TRUE(QFileInfo::exists(prefix() + QStringLiteral("/bin/") + desktop.value(QStringLiteral("Exec")).toString()));
    EXPECT_TRUE(QFileInfo::exists(prefix() + QStringLiteral("/share/icons/hicolor/scalable/apps/")
                                  + desktop.value(QStringLiteral("Icon")).toString() + QStringLiteral(".svg")));
}

TEST_F(Install, InstalledProgramStartsOnItsOwnResources)
{
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto run = runProgram(prefix() + QStringLiteral("/bin/quillmesh"), {QStringLiteral("--smoke-test")}, env);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The path is made canonical because the temporary folder may be reached through a link. The
    // line end closes the match, so a longer path such as share/quillmesh-old does not pass.
    const QString installed = QFileInfo(prefix()).canonicalFilePath() + QStringLiteral("/share/quillmesh\n");
    EXPECT_TRUE(run.err.contains(QStringLiteral("Resources in ") + installed))
        << run.err.toStdString();
}

} // namespace
