#pragma once
// The options window: shows the options record and, on OK, changes it and
// saves it to options.dat. Modeless; Cancel, Escape and the close box leave
// record and file as they were. It deletes itself when closed.

#include "options/protectionoptions.h"
#include "platform/messages.h"

#include <QDialog>

#include <array>
#include <filesystem>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrel {

class frmOptions : public QDialog {
    Q_OBJECT

public:
    // options is the program's one record; optionsFile where OK saves it;
    // messages tells of a failed save.
    frmOptions(ProtectionOptions& options, std::filesystem::path optionsFile, MessageSink& messages,
               QWidget* parent = nullptr);

    QLineEdit* Text1 = nullptr;
    std::array<QRadioButton*, 4> Option3{};  // key lengths 10, 50, 100, 1000
    QCheckBox* Check2 = nullptr;             // "Activate."
    std::array<QRadioButton*, 2> Option1{};  // "Normal", "Reinforced (disadvised)"
    QCheckBox* Check3 = nullptr;             // "Remove private metadata"
    QCheckBox* Check4 = nullptr;             // "Responsive pictures"
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void Check2_Click();

private:
    void Form_Load();
    // Widens what a longer caption needs: the left column's groups (and what
    // lies to their right), the right column's groups, and the window.
    void fitCaptions(const QList<QGroupBox*>& leftColumn, const QList<QGroupBox*>& rightColumn,
                     const QList<QWidget*>& rightOfLeftColumn);
    QRect twips(double left, double top, double width, double height) const;

    ProtectionOptions& options_;
    std::filesystem::path optionsFile_;
    MessageSink& messages_;
    QString shownQuality_;  // the quality text as the window showed it
};

}  // namespace tavrel
