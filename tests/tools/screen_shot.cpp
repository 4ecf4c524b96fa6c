// Saves a picture of the whole X screen: scripts/demo's --shot, with no image tools installed.
//   screen_shot out.png
//   screen_shot --pixel X Y      prints the colour there as #rrggbb
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    const bool pixel = argc == 4 && std::strcmp(argv[1], "--pixel") == 0;
    if (argc != 2 && !pixel) {
        std::fprintf(stderr, "usage: screen_shot out.png | screen_shot --pixel X Y\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (pixel) {
        const int x = std::atoi(argv[2]);
        const int y = std::atoi(argv[3]);
        const QImage shot = screen ? screen->grabWindow(0, x, y, 1, 1).toImage() : QImage();
        if (shot.isNull()) {
            std::fprintf(stderr, "screen_shot: cannot read the screen at %d,%d\n", x, y);
            return 1;
        }
        std::printf("%s\n", QColor(shot.pixel(0, 0)).name().toLatin1().constData());
        return 0;
    }
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "screen_shot: cannot grab the screen into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
