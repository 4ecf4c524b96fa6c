// Saves a picture of the whole X screen: scripts/demo's --shot, with no image tools installed.
//   screen_shot out.png
//   screen_shot --pixel X Y      prints the colour there as #rrggbb
//   screen_shot --line X Y W     prints the colours of W pixels from there rightwards, one a line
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
    const bool line = argc == 5 && std::strcmp(argv[1], "--line") == 0;
    if (argc != 2 && !pixel && !line) {
        std::fprintf(stderr, "usage: screen_shot out.png | screen_shot --pixel X Y | screen_shot --line X Y W\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (pixel || line) {
        const int x = std::atoi(argv[2]);
        const int y = std::atoi(argv[3]);
        const int width = line ? std::atoi(argv[4]) : 1;
        const QImage shot = screen && width > 0 ? screen->grabWindow(0, x, y, width, 1).toImage() : QImage();
        if (shot.isNull()) {
            std::fprintf(stderr, "screen_shot: cannot read the screen at %d,%d\n", x, y);
            return 1;
        }
        for (int i = 0; i < shot.width(); ++i)
            std::printf("%s\n", QColor(shot.pixel(i, 0)).name().toLatin1().constData());
        return 0;
    }
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "screen_shot: cannot grab the screen into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
