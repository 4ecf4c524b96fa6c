// The application's command line and start, run as a user runs it.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "RunProgram.h"

namespace {

using qm::test::bareEnvironment;
using qm::test::runProgram;

// Runs the built application once for each row of a table and compares its exit status, standard
// output and standard error with what the row expects. A LaunchCase carries the arguments and the
// variables to add to a bare environment, and the parameterized test turns its patterns into
// regular expressions. A separate test at the end plants a damaged settings file before the start
// and looks for the copy kept aside.
struct LaunchCase
{
    const char *name;
    QStringList arguments;
    QStringList environment; // NAME=value added to an environment without any display
    int status;
    const char *out; // regular expression the whole of standard output matches
    const char *err; // regular expression standard error contains
    // Set where the message must be a single line, with no further output from Qt or the program
    // around it.
    bool oneErrorLine = false;
};

const QString kVersionLine = QStringLiteral("Quillmesh " QM_APP_VERSION "\n");

class Launch : public ::testing::TestWithParam<LaunchCase>
{
};

TEST_P(Launch, AnswersAsADesktopProgram)
{
    const LaunchCase &c = GetParam();
    QProcessEnvironment env = bareEnvironment();
    // Splits at the first "=" only, so a value may hold more of them: "DISPLAY=:1999" gives
    // DISPLAY and ":1999".
    for (const QString &entry : c.environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));

    const auto run = runProgram(QStringLiteral(QM_APP_BINARY), c.arguments, env);

    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.crashed) << run.err.toStdString();
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    // The version line is escaped because its dots would otherwise match any character.
    const QString out = QString::fromUtf8(c.out).replace(QStringLiteral("@VERSION@"),
                                                          QRegularExpression::escape(kVersionLine));
    // The group keeps an alternation inside both anchors. An empty pattern therefore demands an
    // output without text, though $ also accepts a final line end.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(?:%1)$").arg(out)).match(run.out).hasMatch())
        << run.out.toStdString();
    // Not anchored, unlike the output above: a row with an empty pattern accepts whatever is on
    // standard error.
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.err)).match(run.err).hasMatch()) << run.err.toStdString();
    if (c.oneErrorLine) {
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    }
}

const QString kOffscreen = QStringLiteral("QT_QPA_PLATFORM=offscreen");

// The name of a row becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores. Rows without an environment run with no display and no platform chosen,
// which is what NoDisplay relies on and what shows that --version and --help need neither.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Launch,
    ::testing::Values(
        LaunchCase{"VersionWithoutDisplay", {QStringLiteral("--version")}, {}, 0, "@VERSION@", ""},
        LaunchCase{"ShortVersion", {QStringLiteral("-v")}, {}, 0, "@VERSION@", ""},
        LaunchCase{"HelpWithoutDisplay", {QStringLiteral("--help")}, {}, 0,
                   "Usage: \\S*quillmesh \\[options\\]\\n[\\s\\S]*--smoke-test[\\s\\S]*", ""},
        LaunchCase{"UnknownOption", {QStringLiteral("--no-such-option")}, {kOffscreen}, 1, "",
                   "Unknown option 'no-such-option'"},
        LaunchCase{"SmokeTestHeadless", {QStringLiteral("--smoke-test")}, {kOffscreen}, 0, "",
                   "Smoke test: main window shown"},
        LaunchCase{"QtOwnOptionsPassThrough",
                   {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--smoke-test")}, {}, 0, "",
                   "Smoke test: main window shown"},
        LaunchCase{"NoDisplay", {}, {}, 1, "",
                   "^quillmesh: cannot open a window: DISPLAY and WAYLAND_DISPLAY are not set\\. .*QT_QPA_PLATFORM=offscreen",
                   true},
        LaunchCase{"UnreachableDisplay", {}, {QStringLiteral("DISPLAY=:1999")}, 1, "",
                   "^quillmesh: cannot open a window: could not connect to display :1999\\.", true},
        LaunchCase{"MissingWindowSystem", {}, {QStringLiteral("QT_QPA_PLATFORM=nosuchsystem")}, 1, "",
                   "^quillmesh: cannot open a window: Could not find the Qt platform plugin \"nosuchsystem\"", true}),
    [](const testing::TestParamInfo<LaunchCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(LaunchSettings, ASpoiledSettingsFileIsKeptAsideAndTheProgramStarts)
{
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The folder belongs to this run alone, as bareEnvironment makes new ones at each call, so no
    // real settings are touched.
    const QString folder = env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Quillmesh");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The length is given because a count taken from the text would stop at the first zero byte,
    // and the zero bytes are part of the damage.
    const QByteArray spoiled("[General]\nDMS_UUID_KEY=12345678-9abc-def0-1234-567\0\0\0\0", 52);
    {
        // The inner block closes the file, which writes out its buffer before the program reads
        // it.
        QFile file(folder + QStringLiteral("/Quillmesh.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(spoiled), spoiled.size());
    }

    const auto run = runProgram(QStringLiteral(QM_APP_BINARY), {QStringLiteral("--smoke-test")}, env);

    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList aside = QDir(folder).entryList({QStringLiteral("Quillmesh.ini.damaged-*")}, QDir::Files);
    // Must stop the test when it fails, since aside[0] is read next.
    ASSERT_EQ(aside.size(), 1) << QDir(folder).entryList().join(QLatin1Char(' ')).toStdString();
    QFile kept(folder + QLatin1Char('/') + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Compared byte for byte, zero bytes included: the file has to be set aside unchanged, not
    // repaired or rewritten.
    EXPECT_EQ(kept.readAll(), spoiled);
    // The log says so, in the log file or on standard error when it cannot be made.
    QString logged = run.err;
    const QString logs = env.value(QStringLiteral("XDG_STATE_HOME")) + QStringLiteral("/Quillmesh");
    for (const QString &name : QDir(logs).entryList(QDir::Files))
        if (QFile log(logs + QLatin1Char('/') + name); log.open(QIODevice::ReadOnly))
            logged += QString::fromUtf8(log.readAll());
    // fileName() returns the path the QFile was built with, so the log has to give the full path
    // of the copy, not just its name.
    EXPECT_TRUE(logged.contains(QStringLiteral("kept as ") + kept.fileName())) << logged.left(4000).toStdString();
}

} // namespace
