// The window's twips arithmetic, on the numbers the window is built from.

#include "ui/main/layout.h"

#include <QTest>

using namespace tavrel::ui;

// Each slot checks one layout function, or the drag helper, against hand-computed twips. No widget
// or application object is involved, so the file ends in QTEST_APPLESS_MAIN.
class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void windowTwelveThousandWide()
    {
        LayoutInput input;
        input.windowWidth = 12000;
        input.windowHeight = 9000;
        // With 12000 by 9000, the pane height is 9000 − 2200 = 6800 and the progress top is 420 +
        // 6800 + 255 + 200 = 7675. The progress width is the window width less 500.
        const WindowLayout layout = layoutWindow(input);
        QCOMPARE(layout.leftPaneWidth, 4320.0);
        QCOMPARE(layout.rightPaneLeft, 4695.0);   // 4320 + 120 + 255
        QCOMPARE(layout.rightPaneWidth, 6925.0);  // 12000 - 255 - 4320 - 500
        QCOMPARE(layout.progressWidth, 11500.0);
        QCOMPARE(layout.paneHeight, 9000.0 - 270 - 420 - 1000 - 255 - 255);
        QCOMPARE(layout.progressTop, 420 + layout.paneHeight + 255 + 200);
    }

    // The heights subtracted come to 2200, so 7200 leaves 5000. 7200.5 leaves 5000.5, which goes
    // down to the even 5000; 7201.5 leaves 5001.5, which goes up to 5002. 1500 would leave −700,
    // which is held at 0.
    void paneHeightRoundsHalvesToEvenAndStopsAtZero_data()
    {
        QTest::addColumn<double>("windowHeight");
        QTest::addColumn<double>("paneHeight");
        QTest::newRow("whole") << 7200.0 << 5000.0;
        QTest::newRow("half down to even") << 7200.5 << 5000.0;
        QTest::newRow("half up to even") << 7201.5 << 5002.0;
        QTest::newRow("too small a screen") << 1500.0 << 0.0;
    }
    void paneHeightRoundsHalvesToEvenAndStopsAtZero()
    {
        QFETCH(double, windowHeight);
        QFETCH(double, paneHeight);
        LayoutInput input;
        input.windowWidth = 9000;
        input.windowHeight = windowHeight;
        QCOMPARE(layoutWindow(input).paneHeight, paneHeight);
    }

    void leftPaneHalves()
    {
        // Both halves are (4320 − 300) / 2 = 2010 wide, and the tree starts at 100 + 2010 + 100 =
        // 2210. The heights lose 200 from the 5000, and the folder list loses a further 315.
        const LeftPaneLayout pane = layoutLeftPane(4320, 5000, 315);
        QCOMPARE(pane.driveLeft, 100.0);
        QCOMPARE(pane.folderLeft, 100.0);
        QCOMPARE(pane.driveWidth, 2010.0);
        QCOMPARE(pane.folderWidth, 2010.0);
        QCOMPARE(pane.treeLeft, 2210.0);
        QCOMPARE(pane.treeWidth, 2010.0);
        QCOMPARE(pane.treeHeight, 4800.0);
        QCOMPARE(pane.folderHeight, 4800.0 - 315);
        // A pane of 100 by 100 is smaller than its margins, so every height and width stops at
        // zero instead of going negative.
        const LeftPaneLayout tiny = layoutLeftPane(100, 100, 315);
        QCOMPARE(tiny.treeHeight, 0.0);
        QCOMPARE(tiny.folderHeight, 0.0);
        QCOMPARE(tiny.treeWidth, 0.0);
    }

    void rightPaneMargins()
    {
        // A margin of 100 on each side: 6925 − 200 = 6725 and 5000 − 200 = 4800.
        const RightPaneLayout pane = layoutRightPane(6925, 5000);
        QCOMPARE(pane.left, 100.0);
        QCOMPARE(pane.top, 100.0);
        QCOMPARE(pane.width, 6725.0);
        QCOMPARE(pane.height, 4800.0);
    }

    void splitterDragLimits_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("barLeft");
        // Handle at 4320 in a window 12000 wide: limits 3000 and 9000, both inclusive.
        QTest::newRow("far left") << -4000.0 << 3000.0;
        // move takes an offset from the press point, so 4320 − 1320 lands exactly on 3000 and 4320
        // + 4680 lands exactly on 9000.
        QTest::newRow("at the left limit") << -1320.0 << 3000.0;
        QTest::newRow("just inside") << -1319.0 << 3001.0;
        QTest::newRow("at the right limit") << 4680.0 << 9000.0;
        QTest::newRow("far right") << 20000.0 << 9000.0;
        QTest::newRow("no move") << 0.0 << 4320.0;
    }
    void splitterDragLimits()
    {
        QFETCH(double, x);
        QFETCH(double, barLeft);
        SplitterDrag drag;
        // The press shows the bar; its height comes out 20 less than the 5000 passed.
        drag.press(4320, 840, 255, 5000);
        QVERIFY(drag.bar().visible);
        QCOMPARE(drag.bar().width, 127.0);  // half the handle, remainder dropped
        QCOMPARE(drag.bar().height, 4980.0);
        drag.move(x, 12000);
        QCOMPARE(drag.bar().left, barLeft);
        // release returns the same clamped left edge that the bar showed, and ends the drag.
        QCOMPARE(drag.release(), barLeft);
        QVERIFY(!drag.bar().visible);
        QVERIFY(!drag.dragging());
        drag.move(100, 12000);  // no drag, no move
        QCOMPARE(drag.bar().left, barLeft);
    }

    void twipsAndPixels()
    {
        // An inch is 1440 twips, so at 96 dots an inch one pixel is 15 twips.
        QCOMPARE(twipsToPixels(1440, 96), 96.0);
        QCOMPARE(pixelsToTwips(1, 96), 15.0);
    }
};

QTEST_APPLESS_MAIN(LayoutTest)
#include "layout_test.moc"
