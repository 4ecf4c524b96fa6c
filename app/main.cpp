#include "ui/shell/ZQApplicationStart.h"

#include <QApplication>

#include <cstring>

int main(int argc, char *argv[])
{
    qm::shell::StartOptions options;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke-test") == 0)
            options.smokeTest = true;
    qm::shell::prepareApplication();
    QApplication app(argc, argv);
    return qm::shell::runApplication(app, options);
}
