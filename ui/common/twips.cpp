/*
 * Converts between twips and pixels at 1440 twips per inch, using pixels = twips × dpi / 1440. For
 * example, 1440 twips at 96 dpi are 96 pixels, and 15 twips are 1 pixel. The widget forms use the
 * widget's horizontal logical dpi for both axes.
 */
#include "ui/common/twips.h"

#include <QRect>
#include <QWidget>

#include <cmath>

namespace tavrel::ui {

double wholeTwips(double twips)
{
    return std::nearbyint(twips);  // the default rounding mode: halves to even
}

double twipsToPixels(double twips, double dotsPerInch)
{
    return twips * dotsPerInch / twipsPerInch;
}

double pixelsToTwips(double pixels, double dotsPerInch)
{
    return pixels * twipsPerInch / dotsPerInch;
}

int toPixels(const QWidget& widget, double twips)
{
    // std::lround rounds halves away from zero (7.5 gives 8), unlike wholeTwips, which rounds
    // halves to even.
    return static_cast<int>(std::lround(twipsToPixels(twips, widget.logicalDpiX())));
}

double toTwips(const QWidget& widget, int pixels)
{
    return pixelsToTwips(pixels, widget.logicalDpiX());
}

QRect twipsRect(const QWidget& widget, double left, double top, double width, double height)
{
    // Each of the four values is rounded on its own, so the right edge can differ by one pixel
    // from toPixels(left + width).
    return QRect(toPixels(widget, left), toPixels(widget, top), toPixels(widget, width), toPixels(widget, height));
}

}  // namespace tavrel::ui
