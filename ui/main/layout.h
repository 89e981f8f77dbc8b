#pragma once
// The main window's geometry in twips (1/1440 inch): the layout pass, the
// insides of the two panes and the splitter drag, as plain arithmetic so
// that it can be checked number for number. The window converts the results
// to pixels at the screen's logical resolution.

#include "ui/common/twips.h"

namespace tavrel::ui {

// Design sizes of the window's controls, in twips.
namespace design {
inline constexpr double toolbarHeight = 420;
inline constexpr double statusBarHeight = 270;
inline constexpr double labelTop = 480;
inline constexpr double labelHeight = 255;
inline constexpr double paneTop = 840;
inline constexpr double leftPaneLeft = 120;
inline constexpr double splitterLeft = 4320;
inline constexpr double splitterWidth = 255;
inline constexpr double progressLeft = 120;
inline constexpr double progressHeight = 255;
inline constexpr double driveTop = 120;
inline constexpr double driveHeight = 315;
inline constexpr double folderTop = 480;
inline constexpr double treeTop = 120;
inline constexpr double smallestPaneWidth = 3000;  // a drag never leaves less on either side
inline constexpr double smallestWindowWidth = 3000;
inline constexpr double defaultLeft = 1000, defaultTop = 1000, defaultWidth = 6500, defaultHeight = 6500;
}  // namespace design

// What the layout pass reads.
struct LayoutInput {
    double windowWidth = 0;  // outer size of the window
    double windowHeight = 0;
    double splitterLeft = design::splitterLeft;
    double splitterWidth = design::splitterWidth;
    double leftPaneLeft = design::leftPaneLeft;
    double toolbarHeight = design::toolbarHeight;
    double statusBarHeight = design::statusBarHeight;
    double label1Height = design::labelHeight;
    double progressHeight = design::progressHeight;
};

// What the layout pass sets.
struct WindowLayout {
    double paneHeight = 0;  // of both panes, the splitter handle and its drag bar
    double progressTop = 0;
    double progressWidth = 0;
    double leftPaneWidth = 0;   // also Label1's width
    double rightPaneLeft = 0;   // also Label2's left
    double rightPaneWidth = 0;  // also Label2's width
};

// sizecontrols: the panes fill the window's height less the toolbar, the
// status bar, the labels, the progress bar and 1000 twips; the left pane
// reaches the splitter, the right pane the window's right edge less 500.
WindowLayout layoutWindow(const LayoutInput& input);

// The left pane: drive list over folder list in its left half, the tree in
// its right half.
struct LeftPaneLayout {
    double driveLeft = 0, driveWidth = 0;
    double folderLeft = 0, folderWidth = 0, folderHeight = 0;
    double treeLeft = 0, treeWidth = 0, treeHeight = 0;
};
LeftPaneLayout layoutLeftPane(double paneWidth, double paneHeight, double driveHeight = design::driveHeight);

// The right pane: the viewer with a margin of 100 all round.
struct RightPaneLayout {
    double left = 100, top = 100, width = 0, height = 0;
};
RightPaneLayout layoutRightPane(double paneWidth, double paneHeight);

// Dragging the splitter: the bar follows the pointer between 3000 from the
// left and 3000 from the window's right edge; release moves the handle there.
class SplitterDrag {
public:
    struct Bar {
        double left = 0, top = 0, width = 0, height = 0;
        bool visible = false;
    };

    // Press on the handle at handleLeft, handleTop, handleWidth x handleHeight.
    void press(double handleLeft, double handleTop, double handleWidth, double handleHeight);
    // The pointer at x twips from the handle's left edge, in a window windowWidth wide.
    void move(double x, double windowWidth);
    // Ends the drag; answers the handle's new left.
    double release();

    bool dragging() const { return dragging_; }
    const Bar& bar() const { return bar_; }

private:
    Bar bar_;
    double handleLeft_ = 0;
    bool dragging_ = false;
};

}  // namespace tavrel::ui
