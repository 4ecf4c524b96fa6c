#pragma once
// The application's look, set once at start-up and used by every view and by the test renders:
// - one point of a view's design is one device-independent pixel (a 14-point title is 14 pixels high on
//   a screen at scale 1, and scales with the screen like every other length);
// - the dark palette the windows are designed for (white texts on (33, 34, 35));
// - Fusion with flat push buttons: a button fills its shape with its palette's button colour.
//
//   qm::ui::prepareAppearance();           // before the QApplication is made
//   QApplication app(argc, argv);
//   qm::ui::installAppearance();

#include <QPalette>

class QStyle;

namespace qm::ui {

// Settings Qt reads when the application object is made (the font resolution). Call before it.
void prepareAppearance();
// Palette, style and application font; later calls do nothing. Needs the application object.
void installAppearance();
bool isAppearanceInstalled();

// Texts of one point per pixel: true once prepareAppearance() took effect.
bool pointIsPixel();

QPalette applicationPalette();
// A new instance of the application's style.
QStyle *makeApplicationStyle();

// The application font: the system face at the platform's standard 13 points.
inline constexpr qreal kApplicationFontPoints = 13;

} // namespace qm::ui
