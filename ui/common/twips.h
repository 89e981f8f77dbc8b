#pragma once
// Twips (1/1440 inch), the unit every window of the program is designed in,
// and their conversion to the pixels of a screen or of a widget.

class QRect;
class QWidget;

namespace tavrel::ui {

inline constexpr double twipsPerInch = 1440;

// Rounds to the nearest whole twip, halves to even.
double wholeTwips(double twips);

double twipsToPixels(double twips, double dotsPerInch);
double pixelsToTwips(double pixels, double dotsPerInch);

// The same at a widget's logical resolution, in whole pixels.
int toPixels(const QWidget& widget, double twips);
double toTwips(const QWidget& widget, int pixels);
QRect twipsRect(const QWidget& widget, double left, double top, double width, double height);

}  // namespace tavrel::ui
