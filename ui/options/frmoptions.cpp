/*
 * Edits the program's ProtectionOptions record in a modeless window laid out in twips. The
 * constructor places every control at fixed twip positions. fitCaptions then widens controls,
 * groups and the window for captions longer than their design width. Form_Load fills the controls
 * from choiceFromOptions. OK gathers the controls into an OptionsChoice, applies it to the record,
 * saves the record to optionsFile_, reports failures through messages_ and closes. Cancel only
 * closes. The window deletes itself when closed.
 */
#include "ui/options/frmoptions.h"

#include "options/optionschoice.h"
#include "platform/failure.h"
#include "ui/common/coremessages.h"
#include "ui/common/dialogs.h"
#include "ui/common/twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace tavrel {

// options_ and messages_ are kept as references, so both must outlive this self-deleting window.
frmOptions::frmOptions(ProtectionOptions& options, std::filesystem::path optionsFile, MessageSink& messages,
                       QWidget* parent)
    : QDialog(parent), options_(options), optionsFile_(std::move(optionsFile)), messages_(messages)
{
    ui::useDialogFrame(*this);
    // Closing deletes the window, so a caller must not use its pointer after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Tavrel Options"));
    setModal(false);
    // The starting size. fitCaptions may enlarge it but never shrinks it.
    setFixedSize(twips(0, 0, 8130, 3090).size());

    // Tab order follows creation: OK comes first and so has the focus.
    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setGeometry(twips(5760, 2640, 1095, 375));
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setGeometry(twips(6960, 2640, 1095, 375));
    // Enter in another control must not press OK.
    for (QPushButton* button : {cmdOK, cmdCancel}) {
        // In a QDialog an auto-default button becomes the default when it has focus. Turning that
        // off keeps Enter in the quality field from pressing OK.
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* Frame4 = new QGroupBox(tr("General options"), this);
    Frame4->setGeometry(twips(240, 120, 3855, 1575));
    Text1 = new QLineEdit(Frame4);
    Text1->setGeometry(twips(240, 480, 1815, 375));
    auto* Label1 = new QLabel(tr("JPEG Quality"), Frame4);
    Label1->setGeometry(twips(2280, 480, 1215, 375));

    auto* Frame3 = new QGroupBox(tr("Length of the key of encoding"), this);
    Frame3->setGeometry(twips(240, 1800, 3855, 1215));
    // Button ids 0 to 3 match the Option3 indices and OptionsChoice::keyLengthButton.
    auto* keyLengths = new QButtonGroup(this);
    const QString keyCaptions[] = {"10", "50", "100", tr("1000 (disadvised)")};
    const QRect keyPlaces[] = {twips(240, 240, 1335, 375), twips(1680, 240, 1335, 375), twips(240, 720, 1335, 375),
                               twips(1680, 720, 2055, 375)};
    for (int i = 0; i < 4; ++i) {
        Option3[i] = new QRadioButton(keyCaptions[i], Frame3);
        Option3[i]->setGeometry(keyPlaces[i]);
        keyLengths->addButton(Option3[i], i);
    }

    auto* Frame1 = new QGroupBox(tr("Mosaic"), this);
    Frame1->setGeometry(twips(4200, 120, 3855, 1575));
    Check2 = new QCheckBox(tr("Activate."), Frame1);
    Check2->setGeometry(twips(240, 360, 3495, 255));
    // The two mosaic radio buttons share Frame1 as parent, so they exclude each other without a
    // button group.
    Option1[0] = new QRadioButton(tr("Normal"), Frame1);
    Option1[0]->setGeometry(twips(240, 720, 1215, 375));
    Option1[1] = new QRadioButton(tr("Reinforced (disadvised)"), Frame1);
    Option1[1]->setGeometry(twips(1320, 720, 2295, 375));

    // Below the mosaic: what a picture stored whole takes with it.
    Check3 = new QCheckBox(tr("Remove private metadata"), this);
    Check3->setGeometry(twips(4440, 1800, 3615, 375));
    Check3->setToolTip(tr("Pictures stored whole are published without their location, camera serial number, "
                          "comments and other EXIF, XMP and IPTC data; orientation and colour profile stay."));
    // Below it: how the page script shows a locked picture.
    Check4 = new QCheckBox(tr("Responsive pictures"), this);
    Check4->setGeometry(twips(4440, 2190, 3615, 375));
    Check4->setToolTip(tr("Pictures locked from now on scale with the page like an ordinary picture (keeping "
                          "its width, height and style, and a srcset's choice once shown in place by tavrel-cli "
                          "embed); otherwise they are rebuilt as a table of tiles at their natural size."));
    // Frame1, the two check boxes and the buttons are listed as lying right of the left column, so
    // they shift by however much that column grows.
    fitCaptions({Frame4, Frame3}, {Frame1}, {Frame1, Check3, Check4, cmdOK, cmdCancel});
    // Each check box may then stretch up to 120 twips short of the window's right edge.
    ui::widenToText(*Check3, width() - Check3->x() - ui::toPixels(*this, 120));
    ui::widenToText(*Check4, width() - Check4->x() - ui::toPixels(*this, 120));

    // The controls are filled before the signals are connected, so setChecked here fires no slot.
    // That is why Form_Load calls Check2_Click itself.
    Form_Load();
    connect(Check2, &QCheckBox::toggled, this, &frmOptions::Check2_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    cmdOK->setFocus();
}

namespace {

// The controls of a group that show a caption.
QList<QWidget*> captioned(QGroupBox* group)
{
    // Line edits are left out: only buttons and labels carry captions whose width matters.
    QList<QWidget*> controls;
    for (QWidget* control : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLabel*>(control))
            controls.append(control);
    }
    return controls;
}

}  // namespace

void frmOptions::fitCaptions(const QList<QGroupBox*>& leftColumn, const QList<QGroupBox*>& rightColumn,
                             const QList<QWidget*>& rightOfLeftColumn)
{
    // A caption longer than its design width (another font, another
    // language) widens its control and moves the controls after it on its
    // line; a group too narrow for them widens too, moving what lies to its
    // right, and the window grows by as much.
    const int margin = ui::toPixels(*this, 120);
    const int gap = ui::toPixels(*this, 60);
    // Moves crowded controls right as a side effect, and returns the largest overflow of any group
    // in the column. It starts at 0, so groups only grow. Example: a group 250 px wide with an 8
    // px margin and a control at x 16 whose hint is 240 px wide gives 16 + 240 + 8 - 250 = 14, so
    // every group of that column widens by 14.
    const auto shortfall = [&](const QList<QGroupBox*>& column) {
        int missing = 0;
        for (QGroupBox* group : column) {
            QList<QWidget*> controls = captioned(group);
            // Sorting by row, then by x, makes before the left neighbour whenever the y values are
            // exactly equal.
            std::sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
                return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
            });
            const QWidget* before = nullptr;
            for (QWidget* control : controls) {
                if (before && before->y() == control->y())
                    control->move(std::max(control->x(), before->x() + before->sizeHint().width() + gap), control->y());
                missing = std::max(missing, control->x() + control->sizeHint().width() + margin - group->width());
                before = control;
            }
        }
        return missing;
    };
    const int left = shortfall(leftColumn);
    // Every group in a column grows by the same amount, so the column's edges stay aligned.
    for (QGroupBox* group : leftColumn)
        group->resize(group->width() + left, group->height());
    for (QWidget* widget : rightOfLeftColumn)
        widget->move(widget->x() + left, widget->y());
    const int right = shortfall(rightColumn);
    for (QGroupBox* group : rightColumn)
        group->resize(group->width() + right, group->height());
    // OK and Cancel already moved by left through rightOfLeftColumn. Here they move by right too,
    // and stay aligned with the right column's edge.
    for (QPushButton* button : {cmdOK, cmdCancel})
        button->move(button->x() + right, button->y());
    setFixedSize(width() + left + right, height());
    // Second pass: each caption is widened to its text, but never past its right neighbour or its
    // group's margin.
    for (const auto& column : {leftColumn, rightColumn}) {
        for (QGroupBox* group : column) {
            for (QWidget* control : captioned(group)) {
                // Up to the next control on its line, or the group's edge.
                int limit = group->width() - margin;
                for (const QWidget* other : captioned(group)) {
                    if (other != control && other->y() == control->y() && other->x() > control->x())
                        limit = std::min(limit, other->x() - gap);
                }
                ui::widenToText(*control, limit);
            }
        }
    }
}

QRect frmOptions::twips(double left, double top, double width, double height) const
{
    return ui::twipsRect(*this, left, top, width, height);
}

void frmOptions::Form_Load()
{
    const OptionsChoice choice = choiceFromOptions(options_);
    // Kept so that cmdOK_Click can tell whether the user edited the quality.
    shownQuality_ = QString::fromStdString(choice.qualityText);
    Text1->setText(shownQuality_);
    // An empty choice leaves all four key-length buttons unchecked.
    if (choice.keyLengthButton)
        Option3[static_cast<std::size_t>(*choice.keyLengthButton)]->setChecked(true);
    Check2->setChecked(choice.mosaicActivated);
    // One mosaic mode is always checked, even while the mosaic is off and both buttons are
    // disabled.
    Option1[choice.reinforced ? 1 : 0]->setChecked(true);
    Check2_Click();
    Check3->setChecked(choice.privateMetadataRemoved);
    Check4->setChecked(choice.responsivePage);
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
    for (int i = 0; i < 4; ++i) {
        if (Option3[static_cast<std::size_t>(i)]->isChecked()) {
            // With no button checked, keyLengthButton stays empty, as Form_Load may have left it.
            choice.keyLengthButton = i;
            break;
        }
    }
    choice.mosaicActivated = Check2->isChecked();
    choice.reinforced = Option1[1]->isChecked();
    choice.privateMetadataRemoved = Check3->isChecked();
    choice.responsivePage = Check4->isChecked();
    // The record changes before the save, so it keeps the new values even when saving fails.
    applyOptionsChoice(options_, choice);
    try {
        saveOptions(options_, optionsFile_, realFileSystem());
    } catch (const Failure& failure) {
        // A failed save is reported, and the window still closes.
        messages_.warning(Message::verbatim(
            tr("Saving the options failed: %1").arg(ui::translated(failure.message())).toStdString()));
    }
    // A quality the user typed and that was not taken is said, not dropped.
    if (Text1->text() != shownQuality_ && !acceptedQuality(choice.qualityText)) {
        // For example, shown "75" and typed "5": the warning names "5" and the quality that
        // options_ now holds. Text left as it was shown is never reported, even when it is not
        // accepted.
        messages_.warning(Message::verbatim(tr("The JPEG quality \"%1\" was not accepted: give a number above 10 and "
                                               "at most 100. The quality stays %2.")
                                                .arg(Text1->text())
                                                .arg(options_.JpegQuality)
                                                .toStdString()));
    }
    // With WA_DeleteOnClose, this close also deletes the window.
    close();
}

void frmOptions::cmdCancel_Click()
{
    close();
}

}  // namespace tavrel
