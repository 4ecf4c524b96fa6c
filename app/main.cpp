#include <QApplication>
#include <QMainWindow>

#include <csignal>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/Resources.h"

namespace {

void logBrokenPipe(int)
{
    // A speaker that drops its connection must not take the process with it.
    static const char line[] = "Received SIGPIPE\n";
    [[maybe_unused]] auto n = ::write(2, line, sizeof line - 1);
}

} // namespace

int main(int argc, char *argv[])
{
    std::signal(SIGPIPE, logBrokenPipe);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmesh"));
    QApplication::setOrganizationName(QStringLiteral("Quillmesh"));
    qm::Resources::installTranslations();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillmesh"));
    window.resize(1200, 760);
    window.show();

    qm::log("Quillmesh started");
    return app.exec();
}
