#include "Launch.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMutex>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Log.h"
#include "platform/Resources.h"

#ifndef QM_VERSION
#error "QM_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace qm::launch {

namespace {

const QString kSmokeTestOption = QStringLiteral("smoke-test");
const QString kSmokeTestLiveOption = QStringLiteral("smoke-test-live");

void describeOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Controls Velmora wireless speakers and shares this computer's music with them."));
    // Qt's own options (-platform, -style, ...) are single-dash words.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays help on the command line options.")));
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        kSmokeTestOption, QStringLiteral("Starts, shows the main window and exits with status 0 once it is shown.")));
    parser.addOption(QCommandLineOption(
        kSmokeTestLiveOption,
        QStringLiteral("As --smoke-test, with speaker discovery and the media server on (for a private network "
                       "namespace): exits with status 0 once a speaker is shown and the media server has answered "
                       "its description, and both have stopped.")));
}

// A message Qt logged while the application object was being made, kept until we know whether it
// came up.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

QMutex g_heldMutex;
std::vector<HeldMessage> g_held;

QString firstLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Why no window system came up, in words a user can act on.
QString noDisplayReason()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set");
    QMutexLocker lock(&g_heldMutex);
    for (const HeldMessage &m : g_held) {
        if (m.category.startsWith("qt.qpa"))
            return firstLine(m.text);
    }
    return QStringLiteral("no platform plugin could be started");
}

// Qt ends a failed window-system start with a fatal message and abort(): turn that into one line
// and an ordinary exit. Everything else is held and handed on once the start is over.
void holdStartMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        const QString line = QStringLiteral("quillmesh: cannot open a window: %1. Start it in a desktop session, "
                                            "or with QT_QPA_PLATFORM=offscreen to run without a display.\n")
                                 .arg(noDisplayReason());
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        // The application object is half made: leave without running any destructor.
        std::_Exit(kNoDisplayStatus);
    }
    QMutexLocker lock(&g_heldMutex);
    g_held.push_back({type, context.category, context.file, context.function, context.line, text});
}

void handOnHeldMessages(QtMessageHandler next)
{
    std::vector<HeldMessage> held;
    {
        QMutexLocker lock(&g_heldMutex);
        held.swap(g_held);
    }
    for (const HeldMessage &m : held) {
        const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                         m.function.isEmpty() ? nullptr : m.function.constData(),
                                         m.category.isEmpty() ? nullptr : m.category.constData());
        next(m.type, context, m.text);
    }
}

} // namespace

void describeApplication()
{
    // No organisation name: the cache and data folders are then ~/.cache/Quillmesh and
    // ~/.local/share/Quillmesh rather than .../Quillmesh/Quillmesh.
    QCoreApplication::setApplicationName(QStringLiteral("Quillmesh"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QM_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmesh"));
}

void answerOnTerminal(int &argc, char **argv)
{
    QCommandLineParser parser;
    describeOptions(parser);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Unknown options may be Qt's own: readOptions reports them once Qt has taken its share.
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (parser.isSet(QStringLiteral("help"))) {
        const QCoreApplication app(argc, argv); // names the program in the usage line
        parser.showHelp(0);
    }
}

std::unique_ptr<QApplication> openDisplay(int &argc, char **argv)
{
    const QtMessageHandler previous = qInstallMessageHandler(holdStartMessages);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    handOnHeldMessages(previous);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillmesh.svg")));
    return app;
}

Options readOptions(const QApplication &app)
{
    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(app);
    Options options;
    options.smokeTestLive = parser.isSet(kSmokeTestLiveOption);
    options.smokeTest = options.smokeTestLive || parser.isSet(kSmokeTestOption);
    return options;
}

bool loadResources()
{
    const QString root = Resources::rootDirectory();
    log(QStringLiteral("Resources in %1").arg(root));
    const bool translations = Resources::installTranslations();
    const bool templates = !QDir(root + QStringLiteral("/templates")).isEmpty(QDir::Files);
    if (!translations)
        log(QStringLiteral("No localisation tables in %1/translations").arg(root));
    if (!templates)
        log(QStringLiteral("No command templates in %1/templates").arg(root));
    return translations && templates;
}

} // namespace qm::launch
