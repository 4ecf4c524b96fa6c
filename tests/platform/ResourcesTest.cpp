/*
 * Checks resource lookup below a temporary root, then the staged build-tree resources and the
 * translated texts. The root is shared by the whole process, so the first test puts back its
 * setting for the tests that follow.
 */
#include "platform/Resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Resources, FindsFilesBelowTheRootAndNothingOutside)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("templates")));
    QFile f(root.path() + QStringLiteral("/templates/UICGetMute.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<name>GetMute</name>");
    // Closing writes out the buffered text, which `readText` then reads through a file handle of
    // its own.
    f.close();

    qm::Resources::setRootDirectory(root.path());
    EXPECT_EQ(qm::Resources::readText(QStringLiteral("templates"), QStringLiteral("UICGetMute"), QStringLiteral("xml")),
              QStringLiteral("<name>GetMute</name>"));
    EXPECT_TRUE(qm::Resources::path(QStringLiteral("templates"), QStringLiteral("UICNope"), QStringLiteral("xml")).isEmpty());
    // A null text tells a missing file from one that exists but is empty.
    EXPECT_TRUE(qm::Resources::readText(QStringLiteral("templates"), QStringLiteral("UICNope"), QStringLiteral("xml")).isNull());
    // The name leads back to a file that does exist, so the empty result shows that stepping
    // through a parent folder is refused, not that nothing was found.
    EXPECT_TRUE(qm::Resources::path(QStringLiteral("templates"), QStringLiteral("../templates/UICGetMute"), QStringLiteral("xml")).isEmpty());
    EXPECT_TRUE(qm::Resources::path(QStringLiteral(".."), QStringLiteral("x"), QString()).isEmpty());
    // The temporary folder is deleted at the end of this test, so the root must stop pointing at
    // it.
    qm::Resources::setRootDirectory(QString());
}

TEST(Resources, BuildTreeRootHoldsTheLocalisationTables)
{
    // The test environment points at the staged build-tree resources.
    EXPECT_TRUE(QDir(qm::Resources::rootDirectory() + QStringLiteral("/translations")).exists())
        << qm::Resources::rootDirectory().toStdString();
}

TEST(Localisation, KnownKeyGivesItsTextUnknownKeyGivesItself)
{
    ASSERT_TRUE(qm::Resources::installTranslations());
    EXPECT_EQ(qm::localized("HTS_SID_WANT_TO_EXIT"), QStringLiteral("Do you want to exit?"));
    EXPECT_EQ(qm::localized(QStringLiteral("NO_SUCH_KEY_ANYWHERE")), QStringLiteral("NO_SUCH_KEY_ANYWHERE"));
}
