/*
 * Builds the options dialog from fixed twip coordinates and fills its controls from the record
 * through choiceFromOptions. OK gathers the controls into an OptionsChoice, applies it to the
 * record with applyOptionsChoice and saves the record, turning a save Failure into a warning. The
 * dialog is modeless and deletes itself on close. options_ and messages_ are references, so the
 * record and the sink must outlive it. Cancel closes without touching the record.
 */
#include "options/frmoptions.h"

#include "options/optionschoice.h"
#include "platform/failure.h"
#include "ui/main/layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace tavrel {

frmOptions::frmOptions(ProtectionOptions& options, std::filesystem::path optionsFile, MessageSink& messages,
                       QWidget* parent)
    : QDialog(parent), options_(options), optionsFile_(std::move(optionsFile)), messages_(messages)
{
    // Both buttons end in close(), which destroys the dialog, so nothing may touch it after they
    // return.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Tavrel Options");
    setModal(false);
    setFixedSize(twips(0, 0, 8130, 3090).size());

    // Tab order follows creation: OK comes first and so has the focus.
    cmdOK = new QPushButton("OK", this);
    cmdOK->setGeometry(twips(5760, 2640, 1095, 375));
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setGeometry(twips(6960, 2640, 1095, 375));
    // Enter in another control must not press OK.
    for (QPushButton* button : {cmdOK, cmdCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* Frame4 = new QGroupBox("General options", this);
    Frame4->setGeometry(twips(240, 120, 3855, 1575));
    Text1 = new QLineEdit(Frame4);
    Text1->setGeometry(twips(240, 480, 1815, 375));
    auto* Label1 = new QLabel("JPEG Quality", Frame4);
    Label1->setGeometry(twips(2280, 480, 1215, 375));

    auto* Frame3 = new QGroupBox("Length of the key of encoding", this);
    Frame3->setGeometry(twips(240, 1800, 3855, 1215));
    auto* keyLengths = new QButtonGroup(this);
    const char* keyCaptions[] = {"10", "50", "100", "1000 (disadvised)"};
    const QRect keyPlaces[] = {twips(240, 240, 1335, 375), twips(1680, 240, 1335, 375), twips(240, 720, 1335, 375),
                               twips(1680, 720, 2055, 375)};
    for (int i = 0; i < 4; ++i) {
        Option3[i] = new QRadioButton(keyCaptions[i], Frame3);
        Option3[i]->setGeometry(keyPlaces[i]);
        // Ids 0 to 3 follow the order of keyLengthChoices. The group makes the buttons exclusive,
        // so at most one is checked.
        keyLengths->addButton(Option3[i], i);
    }

    auto* Frame1 = new QGroupBox("Mosaic", this);
    Frame1->setGeometry(twips(4200, 120, 3855, 1575));
    Check2 = new QCheckBox("Activate.", Frame1);
    Check2->setGeometry(twips(240, 360, 3495, 255));
    Option1[0] = new QRadioButton("Normal", Frame1);
    Option1[0]->setGeometry(twips(240, 720, 1215, 375));
    Option1[1] = new QRadioButton("Reinforced (disadvised)", Frame1);
    Option1[1]->setGeometry(twips(1320, 720, 2295, 375));

    // Below the mosaic: what a picture stored whole takes with it.
    Check3 = new QCheckBox("Remove private metadata", this);
    Check3->setGeometry(twips(4440, 1920, 3615, 375));
    Check3->setToolTip("Pictures stored whole are published without their location, camera serial number, "
                       "comments and other EXIF, XMP and IPTC data; orientation and colour profile stay.");

    // Runs before Check2 is connected, so its setChecked fires no slot, and Form_Load calls
    // Check2_Click itself to set the enabled state.
    Form_Load();
    connect(Check2, &QCheckBox::toggled, this, &frmOptions::Check2_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    cmdOK->setFocus();
}

QRect frmOptions::twips(double left, double top, double width, double height) const
{
    // Each value is rounded on its own, so adjacent rectangles may differ by one pixel from their
    // summed sizes.
    auto px = [&](double value) { return static_cast<int>(std::lround(ui::twipsToPixels(value, logicalDpiX()))); };
    return QRect(px(left), px(top), px(width), px(height));
}

void frmOptions::Form_Load()
{
    const OptionsChoice choice = choiceFromOptions(options_);
    Text1->setText(QString::fromStdString(choice.qualityText));
    // A key length matching no choice leaves all four buttons unchecked.
    if (choice.keyLengthButton)
        Option3[static_cast<std::size_t>(*choice.keyLengthButton)]->setChecked(true);
    Check2->setChecked(choice.mosaicActivated);
    Option1[choice.reinforced ? 1 : 0]->setChecked(true);
    Check2_Click();
    Check3->setChecked(choice.privateMetadataRemoved);
}

void frmOptions::Check2_Click()
{
    Option1[0]->setEnabled(Check2->isChecked());
    Option1[1]->setEnabled(Check2->isChecked());
}

void frmOptions::cmdOK_Click()
{
    OptionsChoice choice;
    choice.qualityText = Text1->text().toStdString();
    // With no button checked, keyLengthButton stays empty and the key length keeps its value.
    for (int i = 0; i < 4; ++i) {
        if (Option3[static_cast<std::size_t>(i)]->isChecked()) {
            choice.keyLengthButton = i;
            break;
        }
    }
    choice.mosaicActivated = Check2->isChecked();
    choice.reinforced = Option1[1]->isChecked();
    choice.privateMetadataRemoved = Check3->isChecked();
    // The record is changed before the save, so it keeps the new choice even when the save fails.
    applyOptionsChoice(options_, choice);
    try {
        saveOptions(options_, optionsFile_);
    } catch (const Failure& failure) {
        messages_.warning(std::string("Saving the options failed: ") + failure.what());
    }
    close();
}

void frmOptions::cmdCancel_Click()
{
    close();
}

}  // namespace tavrel
