// The options window: what it shows, what OK stores, what Cancel leaves.

#include "options/protectionoptions.h"
#include "support/captions.h"
#include "support/engineharness.h"
#include "support/scratch.h"
#include "ui/options/frmoptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tavrel;

class OptionsWindowTest : public QObject {
    Q_OBJECT

    test::ScratchFolder folder_;
    // file_ is built from folder_, so folder_ must stay declared above it, because members are
    // initialised in declaration order.
    fs::path file_ = folder_ / "options.dat";
    // Collects the texts the window reports to the user; tests read messages_.texts to tell
    // whether a refusal was shown.
    test::RecordedMessages messages_;

    // Builds the window on the caller's options with no parent and shows it. The tests expect OK,
    // Cancel, Escape and the close box to end the window's life, which they watch through a
    // QPointer turning null, so a raw pointer returned here must not be used after any of them.
    frmOptions* open(ProtectionOptions& options)
    {
        auto* window = new frmOptions(options, file_, messages_);
        window->show();
        return window;
    }

private slots:
    // QtTest runs this before every test function. Each test therefore starts with no recorded
    // messages and with an options file that exists but is empty, which the Cancel test compares
    // against.
    void init()
    {
        messages_.texts.clear();
        fs::remove(file_);
        test::writeBytes(file_, "");
    }

    // A default ProtectionOptions is all zeros. The window shows quality 0, no key length choice,
    // and the mosaic off with its mode buttons disabled and the first one checked. OK writes that
    // back as a 24-byte record of zero bytes.
    void startsFromAnAllZeroRecord()
    {
        ProtectionOptions options;
        QPointer<frmOptions> window = open(options);
        QCOMPARE(window->windowTitle(), QString("Tavrel Options"));
        QCOMPARE(window->Text1->text(), QString("0"));
        for (auto* button : window->Option3)
            QVERIFY(!button->isChecked());
        QVERIFY(!window->Check2->isChecked());
        QVERIFY(window->Option1[0]->isChecked());
        QVERIFY(!window->Option1[0]->isEnabled());
        QVERIFY(!window->Option1[1]->isEnabled());
        // If OK were the default button, or auto-default, Return in any field would press it.
        QVERIFY(!window->cmdOK->isDefault());
        QVERIFY(!window->cmdOK->autoDefault());

        // Enter in the quality box does not press OK.
        QTest::keyClick(window->Text1, Qt::Key_Return);
        QVERIFY(window);
        QVERIFY(window->isVisible());

        // The quality 0 was never edited, so OK takes it without a refusal and the window goes
        // away.
        QTest::mouseClick(window->cmdOK, Qt::LeftButton);
        QTRY_VERIFY(!window);  // unloaded
        // The whole record is 24 bytes, and every one of them is zero for these defaults.
        QCOMPARE(test::readBytes(file_), std::string(24, '\0'));
    }

    // Each row gives the typed text, the JpegQuality expected afterwards (starting from 50), and
    // whether one refusal message is expected. Accepted values lie above 10 and at most 100. A
    // leading number is read and the rest ignored, so "85 good" gives 85. The range is checked on
    // the unrounded value: 10.4 passes and stores 10, 50.5 gives 50 and 99.5 gives 100, so halves
    // go to the even neighbour. A refused text leaves the previous 50.
    void qualityTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("refused");  // the user is told
        QTest::newRow("100") << "100" << 100 << false;
        QTest::newRow("101") << "101" << 50 << true;
        QTest::newRow("10") << "10" << 50 << true;
        QTest::newRow("0") << "0" << 50 << true;
        QTest::newRow("letters") << "high" << 50 << true;
        QTest::newRow("empty") << "" << 50 << true;
        QTest::newRow("11") << "11" << 11 << false;
        QTest::newRow("85 and a word") << "85 good" << 85 << false;
        QTest::newRow("10.4") << "10.4" << 10 << false;
        QTest::newRow("50.5") << "50.5" << 50 << false;
        QTest::newRow("99.5") << "99.5" << 100 << false;
        // Setting the very text the window already showed counts as no edit and is stored without
        // a message.
        QTest::newRow("untouched") << "50" << 50 << false;
    }
    // Both the caller's options and the file loaded back from disk must hold the expected quality,
    // so OK must both update the struct and save it.
    void qualityTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, stored);
        QFETCH(bool, refused);
        messages_.texts.clear();
        ProtectionOptions options;
        options.JpegQuality = 50;
        frmOptions* window = open(options);
        window->Text1->setText(text);
        window->cmdOK->click();
        QCOMPARE(options.JpegQuality, stored);
        QCOMPARE(loadOptions(file_, realFileSystem()).JpegQuality, stored);
        if (refused) {
            QCOMPARE(messages_.texts.size(), std::size_t(1));
            // The refusal quotes the rejected text verbatim and names the kept value 50.
            QCOMPARE(QString::fromStdString(messages_.texts[0]),
                     QString("The JPEG quality \"%1\" was not accepted: give a number above 10 and at most 100. "
                             "The quality stays 50.")
                         .arg(text));
        } else {
            QVERIFY(messages_.texts.empty());
        }
    }

    // A default record shows quality 0, outside the accepted range. Yet an OK that only changes
    // the key length stores without complaint, because the quality box was never edited.
    // Option3[0] stands for a key length of 10.
    void aQualityTheUserDidNotTouchIsNotReported()
    {
        ProtectionOptions options;  // shows 0, which OK would refuse
        frmOptions* window = open(options);
        window->Option3[0]->setChecked(true);
        window->cmdOK->click();
        QCOMPARE(options.KeyLength, std::int16_t(10));
        QVERIFY(messages_.texts.empty());
    }

    // Option1[1] must show its full caption, and test::cutCaption must return an empty string for
    // the window. The title bar keeps only the close box: CustomizeWindowHint with the close hint,
    // and neither minimise nor maximise.
    void everyCaptionIsWholeAndTheTitleBarHasOnlyItsCloseBox()
    {
        ProtectionOptions options;
        QPointer<frmOptions> window = open(options);
        QCOMPARE(window->Option1[1]->text(), QString("Reinforced (disadvised)"));
        QCOMPARE(test::cutCaption(*window), QString());
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        window->close();
    }

    // On and off are stored as -1 and 0. Option3[1] is a key length of 50. While the mosaic is on,
    // the tile size follows the mode: 100 x 100 for the reinforced mode, and a width of 199 for
    // the other.
    void mosaicAndTileSize()
    {
        ProtectionOptions options;
        frmOptions* window = open(options);
        // A real mouse click 5 pixels in from the left edge, at mid height, toggles the box as a
        // user would, and that must enable the mode buttons.
        QTest::mouseClick(window->Check2, Qt::LeftButton, {}, QPoint(5, window->Check2->height() / 2));
        QVERIFY(window->Check2->isChecked());
        QVERIFY(window->Option1[1]->isEnabled());  // Check2_Click enabled the modes
        window->Option1[1]->setChecked(true);
        window->Option3[1]->setChecked(true);
        window->cmdOK->click();
        QCOMPARE(options.MosaicEnabled, std::int16_t(-1));
        QCOMPARE(options.MosaicReinforced, std::int16_t(-1));
        QCOMPARE(options.TileWidth, std::int16_t(100));
        QCOMPARE(options.TileHeight, std::int16_t(100));
        QCOMPARE(options.KeyLength, std::int16_t(50));

        // The reopened window shows what OK just stored. Going back to the first mode then sets
        // the tile width to 199.
        window = open(options);
        QVERIFY(window->Option1[1]->isChecked());
        QVERIFY(window->Option3[1]->isChecked());
        window->Option1[0]->setChecked(true);
        window->cmdOK->click();
        QCOMPARE(options.TileWidth, std::int16_t(199));

        // Off: the tile size stays; the disabled mode buttons still record their choice.
        window = open(options);
        // setChecked must change the mode buttons' enabled state just as a click does.
        window->Check2->setChecked(false);
        QVERIFY(!window->Option1[0]->isEnabled());
        window->Option1[1]->setChecked(true);
        window->cmdOK->click();
        QCOMPARE(options.MosaicEnabled, std::int16_t(0));
        QCOMPARE(options.MosaicReinforced, std::int16_t(-1));
        QCOMPARE(options.TileWidth, std::int16_t(199));
        // The file loaded back compares equal to the options held in memory.
        QCOMPARE(loadOptions(file_, realFileSystem()), options);
    }

    // Each of the three ways out first edits the quality, the key length and the mosaic box. None
    // of these edits may reach the caller's options or the file that init left empty.
    void cancelEscapeAndCloseBoxChangeNothing()
    {
        ProtectionOptions options;
        options.JpegQuality = 70;
        options.KeyLength = 10;
        const ProtectionOptions before = options;
        // way 0 presses Cancel, way 1 sends Escape to the quality box, and way 2 closes the window
        // as its close box would.
        for (int way = 0; way < 3; ++way) {
            QPointer<frmOptions> window = open(options);
            window->Text1->setText("99");
            window->Option3[3]->setChecked(true);
            window->Check2->setChecked(true);
            if (way == 0)
                window->cmdCancel->click();
            else if (way == 1)
                QTest::keyClick(window->Text1, Qt::Key_Escape);
            else
                window->close();
            // QTRY_VERIFY keeps processing events while it polls, so a deletion that happens later
            // in the event loop is still seen.
            QTRY_VERIFY(!window);
            QCOMPARE(options, before);
            QCOMPARE(test::readBytes(file_), std::string());
        }
        // A fresh window still shows the untouched quality 70 and the button for key length 10.
        frmOptions* again = open(options);
        QCOMPARE(again->Text1->text(), QString("70"));
        QVERIFY(again->Option3[0]->isChecked());
        again->close();
    }

    // The private-metadata box must lie inside the window and wholly above OK, and start unchecked
    // for a default record. Ticked, it saves as -1, which lands as two 0xFF bytes at offsets 12
    // and 13 of the 24-byte record.
    void privateMetadataBoxSitsBelowTheMosaicAndIsStoredInByte12()
    {
        ProtectionOptions options;
        QPointer<frmOptions> window = open(options);
        QVERIFY(!window->Check3->isChecked());  // off by default: a byte copy stays a byte copy
        QVERIFY(window->Check3->isVisible());
        const QRect box = window->Check3->geometry();
        QVERIFY(window->rect().contains(box));
        QVERIFY(box.bottom() < window->cmdOK->geometry().top());
        QTest::mouseClick(window->Check3, Qt::LeftButton, {}, QPoint(5, window->Check3->height() / 2));
        QVERIFY(window->Check3->isChecked());
        window->cmdOK->click();
        QCOMPARE(options.PrivateMetadataRemoved, std::int16_t(-1));
        const std::string saved = test::readBytes(file_);
        QCOMPARE(saved.size(), std::size_t{24});
        QCOMPARE(static_cast<unsigned char>(saved[12]), static_cast<unsigned char>(0xFF));
        QCOMPARE(static_cast<unsigned char>(saved[13]), static_cast<unsigned char>(0xFF));

        window = open(options);
        QVERIFY(window->Check3->isChecked());
        window->Check3->setChecked(false);
        window->cmdOK->click();
        QCOMPARE(options.PrivateMetadataRemoved, std::int16_t(0));

        // A value an older file left there reads as off and stays unless ticked.
        options.PrivateMetadataRemoved = 9;
        // 9 is neither -1 nor 0, so the box shows unchecked, and OK with the box untouched writes
        // the 9 back unchanged.
        window = open(options);
        QVERIFY(!window->Check3->isChecked());
        window->cmdOK->click();
        QCOMPARE(options.PrivateMetadataRemoved, std::int16_t(9));
    }

    // 37 matches none of the key length buttons, so none is checked, and OK keeps 37 instead of
    // storing some button's value.
    void aKeyLengthNoButtonOffersIsKept()
    {
        ProtectionOptions options;
        options.KeyLength = 37;
        frmOptions* window = open(options);
        for (auto* button : window->Option3)
            QVERIFY(!button->isChecked());
        window->cmdOK->click();
        QCOMPARE(options.KeyLength, std::int16_t(37));
    }
};

QTEST_MAIN(OptionsWindowTest)
#include "options_window_test.moc"
