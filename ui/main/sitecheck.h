#pragma once
// Tools > Check site: what verify finds in the folder the main window shows
// (site/verify.h) and what the link audit finds in the pages of that folder
// and of every folder below it (site/audit.h), one line each, in a list the
// author can read, select and copy. Repair mends what verify may mend and
// fills the list again, with the lines it mended marked "Repaired:" and what
// the recovery said it did.

#include "site/verify.h"

#include <QDialog>
#include <QStringList>

#include <filesystem>

class QLabel;
class QListWidget;
class QPushButton;

namespace tavrel::ui {

class BackgroundWork;

class SiteCheck : public QDialog {
    Q_OBJECT

public:
    // Checks folder at once; programFolder holds its backups and records.
    SiteCheck(std::filesystem::path folder, std::filesystem::path programFolder, QWidget* parent = nullptr);
    // Waits for a check or repair still running.
    ~SiteCheck() override;

    // Checks again, on a thread of its own, and fills the list; emits checked().
    void check();
    // Repairs what verify may repair, on a thread of its own, then fills the
    // list; emits repaired() and checked().
    void repair();
    // A check or repair is running: the list waits, and the window stays open.
    bool working() const;
    // Every line of the list, each ended by a line feed: what Copy copies.
    QString allText() const;

    QLabel* summary = nullptr;  // "Findings: 3. Repair can mend: 1."
    QListWidget* findings = nullptr;
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdRepair = nullptr;
    QPushButton* cmdClose = nullptr;

signals:
    // The site folder was changed by a repair.
    void repaired();
    // The list shows the outcome of a check or repair.
    void checked();

protected:
    void done(int result) override;

private:
    struct Outcome;
    void run(bool mend);
    void fill(const Outcome& outcome);
    void copySelected() const;

    std::filesystem::path folder_;
    std::filesystem::path programFolder_;
    BackgroundWork* work_ = nullptr;
};

}  // namespace tavrel::ui
