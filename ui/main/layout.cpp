/*
 * Turns the window's outer size, its bar heights and the splitter position into twips geometry for
 * the panes, the progress bar and the splitter's drag bar. layoutWindow gives the pane height and
 * widths that layoutLeftPane and layoutRightPane then divide. SplitterDrag holds state across
 * press, move and release, and move does nothing until press has started a drag.
 */
#include "ui/main/layout.h"

#include <algorithm>

namespace tavrel::ui {

WindowLayout layoutWindow(const LayoutInput& in)
{
    WindowLayout out;
    // Subtracted in this order in single precision, as the window always has.
    float height = static_cast<float>(in.windowHeight);
    height -= static_cast<float>(in.statusBarHeight);
    height -= static_cast<float>(in.toolbarHeight);
    height -= 1000.0f;
    height -= static_cast<float>(in.label1Height);
    height -= static_cast<float>(in.progressHeight);
    // A window too short for its bars would give a negative height, so it is held at zero and no
    // pane gets one.
    out.paneHeight = std::max(0.0, wholeTwips(height));
    out.progressTop = in.toolbarHeight + out.paneHeight + in.label1Height + 200;
    out.progressWidth = std::max(0.0, in.windowWidth - 500);
    out.leftPaneWidth = in.splitterLeft;
    out.rightPaneLeft = out.leftPaneWidth + in.leftPaneLeft + in.splitterWidth;
    // With the design sizes in a window 6500 wide: 6500 - 255 - 4320 - 500 = 1425 for the viewer's
    // pane.
    out.rightPaneWidth = std::max(0.0, in.windowWidth - in.splitterWidth - out.leftPaneWidth - 500);
    return out;
}

LeftPaneLayout layoutLeftPane(double paneWidth, double paneHeight, double driveHeight)
{
    LeftPaneLayout out;
    const double innerHeight = std::max(0.0, wholeTwips(paneHeight - 200));
    out.folderHeight = std::max(0.0, innerHeight - driveHeight);
    out.treeHeight = innerHeight;
    out.driveLeft = out.folderLeft = 100;
    const double innerWidth = std::max(0.0, wholeTwips(paneWidth - 300));
    out.driveWidth = out.folderWidth = innerWidth * 0.5;
    out.treeLeft = out.driveWidth + 200;
    out.treeWidth = innerWidth * 0.5;
    return out;
}

RightPaneLayout layoutRightPane(double paneWidth, double paneHeight)
{
    RightPaneLayout out;
    out.width = std::max(0.0, paneWidth - 200);
    out.height = std::max(0.0, paneHeight - 200);
    return out;
}

void SplitterDrag::press(double handleLeft, double handleTop, double handleWidth, double handleHeight)
{
    handleLeft_ = handleLeft;
    bar_.left = handleLeft;
    bar_.top = handleTop;
    // Integer halving, so a handle 255 wide gives a bar 127 wide.
    bar_.width = static_cast<double>(static_cast<long long>(wholeTwips(handleWidth)) / 2);
    bar_.height = handleHeight - 20;
    bar_.visible = true;
    dragging_ = true;
}

void SplitterDrag::move(double x, double windowWidth)
{
    if (!dragging_)
        return;
    const double dragPos = handleLeft_ + x;
    // Both limits stay smallestPaneWidth from an edge. A handle at 4320 with x 200 in a window
    // 6500 wide gives 4520, which is past 3500, so the bar stops at 3500.
    if (dragPos < design::smallestPaneWidth)
        bar_.left = design::smallestPaneWidth;
    else if (dragPos > windowWidth - design::smallestPaneWidth)
        bar_.left = windowWidth - design::smallestPaneWidth;
    else
        bar_.left = dragPos;
}

double SplitterDrag::release()
{
    bar_.visible = false;
    dragging_ = false;
    handleLeft_ = bar_.left;
    return bar_.left;
}

}  // namespace tavrel::ui
