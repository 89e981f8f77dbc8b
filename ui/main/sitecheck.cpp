/*
 * Runs the site verification and the link audit for one folder off the UI thread, and shows each
 * result as a line in a list that can be copied. The constructor builds the widgets and calls
 * check() at once. check and repair both go through run, which disables the buttons and shows a
 * wait cursor. run then gives BackgroundWork a task that writes into a shared Outcome, plus a
 * completion that calls fill and emits the signals. While the work runs, done refuses to close the
 * dialog, and the destructor waits for the work by deleting work_.
 */
#include "ui/main/sitecheck.h"

#include "platform/failure.h"
#include "platform/filesystem.h"
#include "site/audit.h"
#include "site/sitefolders.h"
#include "ui/common/coremessages.h"
#include "ui/common/dialogs.h"
#include "ui/main/backgroundwork.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tavrel::ui {

namespace {

// A line of the core as the list shows it, in the window's language: no
// control character can break it.
QString shown(const Message& message)
{
    return translated(message, true);
}

// Keeps what the repair's recovery says it did, for the list.
class SaidLines : public MessageSink {
public:
    // Each warning becomes one list line, in the order the recovery reports them.
    void warning(const Message& message) override { lines.append(shown(message)); }
    QStringList lines;
};

}  // namespace

SiteCheck::SiteCheck(std::filesystem::path folder, std::filesystem::path programFolder, QWidget* parent)
    : QDialog(parent), folder_(std::move(folder)), programFolder_(std::move(programFolder))
{
    // A trailing separator is dropped so that the path shown and the path checked name the folder
    // itself: "/srv/site/" becomes "/srv/site". A root such as "/" stays as it is.
    if (folder_.filename().empty() && folder_.has_parent_path() && folder_ != folder_.root_path())
        folder_ = folder_.parent_path();
    setWindowTitle(tr("Check site"));
    work_ = new BackgroundWork(this);
    useDialogFrame(*this);

    summary = new QLabel(this);
    summary->setWordWrap(true);
    findings = new QListWidget(this);
    findings->setSelectionMode(QAbstractItemView::ExtendedSelection);
    findings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    findings->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Ctrl+C copies the chosen lines; the Copy button all of them.
    auto* copy = new QAction(findings);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut fires only while the list has focus, so Ctrl+C elsewhere keeps its usual
    // meaning.
    copy->setShortcutContext(Qt::WidgetShortcut);
    findings->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { copySelected(); });

    cmdCopy = new QPushButton(tr("Copy"), this);
    cmdRepair = new QPushButton(tr("Repair"), this);
    cmdClose = new QPushButton(tr("Close"), this);
    // Enter closes the dialog, so it never starts a repair.
    cmdClose->setDefault(true);
    connect(cmdCopy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(allText()); });
    connect(cmdRepair, &QPushButton::clicked, this, [this] { repair(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopy);
    buttons->addStretch();
    buttons->addWidget(cmdRepair);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(findings, 1);
    layout->addLayout(buttons);

    const QFontMetrics metrics(font());
    // Sized for about 100 average characters by 24 lines of the dialog's font.
    resize(metrics.averageCharWidth() * 100, metrics.height() * 24);
    // The dialog opens already working. Close stays disabled until the first result is in.
    check();
}

// What a check or repair found, made on the work's thread.
struct SiteCheck::Outcome {
    // Written by the task on the work's thread and read through fill by the completion. The
    // shared_ptr keeps it alive for both.
    SiteVerification verification;
    QStringList said;
    SiteAudit audit;
    std::vector<Message> problems;
};

void SiteCheck::check()
{
    run(false);
}

void SiteCheck::repair()
{
    run(true);
}

SiteCheck::~SiteCheck()
{
    // Deleting work_ blocks until the task ends. The restore balances the setOverrideCursor made
    // by the unfinished run.
    if (working()) {
        delete work_;  // waits for it
        work_ = nullptr;
        QApplication::restoreOverrideCursor();
    }
}

bool SiteCheck::working() const
{
    return work_->running();
}

// accept, reject, Escape and the close box all end here, so none of them closes the dialog while
// working() is true.
void SiteCheck::done(int result)
{
    // The dialog stays until its check has ended: the list is its outcome.
    if (!working())
        QDialog::done(result);
}

void SiteCheck::run(bool mend)
{
    // A second run while one is going is dropped, for example Repair pressed again before the
    // check ends.
    if (working())
        return;
    summary->setText(tr("%1\nChecking…").arg(QString::fromStdString(displayPath(folder_))));
    // Completion enables Copy and Close again. Repair comes back only through fill, and only when
    // something is repairable.
    cmdRepair->setEnabled(false);
    cmdCopy->setEnabled(false);
    cmdClose->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto outcome = std::make_shared<Outcome>();
    // The task captures copies of the paths and the shared Outcome, not this, so it touches no
    // widget.
    const auto work = [folder = folder_, programFolder = programFolder_, mend, outcome] {
        SaidLines said;
        outcome->verification = verifySite(folder, {fs::path()}, programFolder, mend, said, realFileSystem());
        outcome->said = said.lines;
        // The link audit covers the folder and all below it: the pages of a
        // site link pictures across its folders.
        try {
            const SiteFolders site = siteFolders(folder, realFileSystem());
            // Unreadable folders are listed as problems, and the audit still runs over the folders
            // that could be read.
            outcome->problems.insert(outcome->problems.end(), site.unreadable.begin(), site.unreadable.end());
            outcome->audit = auditSite(folder, site.folders, realFileSystem());
        } catch (const Failure& failure) {
            // A failure while listing or auditing ends up as a line of the list, and the
            // verification results are still shown.
            outcome->problems.push_back(failure.message());
        } catch (const std::exception& error) {
            outcome->problems.push_back(errorMessage(error));
        }
    };
    work_->start(work, [this, mend, outcome] {
        QApplication::restoreOverrideCursor();
        cmdCopy->setEnabled(true);
        cmdClose->setEnabled(true);
        fill(*outcome);
        // repaired comes before checked, and only for a repair run.
        if (mend)
            emit repaired();
        emit checked();
    });
}

void SiteCheck::fill(const Outcome& outcome)
{
    const SiteVerification& verification = outcome.verification;
    const SiteAudit& audit = outcome.audit;
    // The list order is: repaired lines, what recovery said, problems (verify, then listing, then
    // audit), verify findings, then audit findings.
    std::vector<Message> problems = verification.problems;
    problems.insert(problems.end(), outcome.problems.begin(), outcome.problems.end());
    problems.insert(problems.end(), audit.problems.begin(), audit.problems.end());
    const QStringList& said = outcome.said;

    QStringList lines;
    for (const auto& finding : verification.repaired)
        lines.append(tr("Repaired: %1").arg(shown(finding.message)));
    lines.append(said);
    for (const auto& problem : problems)
        lines.append(shown(problem));
    // found counts findings of both kinds, and the summary adds the problems to it. Only verify
    // findings can be repairable. For example, two verify findings with one repairable, one audit
    // finding and one problem give "Findings: 4. Repair can mend: 1."
    int found = 0;
    int repairable = 0;
    for (const auto& finding : verification.findings) {
        lines.append(shown(finding.message));
        ++found;
        repairable += finding.repairable ? 1 : 0;
    }
    for (const auto& finding : audit.findings) {
        lines.append(shown(auditLine(finding)));
        ++found;
    }
    // The reassurance appears only when there is nothing at all, not even a repaired line.
    if (lines.isEmpty())
        lines.append(tr("Nothing found: every locked picture's files are whole and no page links a locked picture."));

    // The previous run's lines are replaced, not appended to.
    findings->clear();
    findings->addItems(lines);
    summary->setText(tr("%1\nFindings: %2. Repair can mend: %3.")
                         .arg(QString::fromStdString(displayPath(folder_)))
                         .arg(found + static_cast<int>(problems.size()))
                         .arg(repairable));
    // A repair that mended everything leaves repairable at 0, so Repair is disabled.
    cmdRepair->setEnabled(repairable > 0);
}

QString SiteCheck::allText() const
{
    QString text;
    for (int i = 0; i < findings->count(); ++i)
        text += findings->item(i)->text() + '\n';
    return text;
}

void SiteCheck::copySelected() const
{
    QString text;
    for (int i = 0; i < findings->count(); ++i) {
        if (findings->item(i)->isSelected())
            text += findings->item(i)->text() + '\n';
    }
    // With nothing selected, Ctrl+C copies the whole list, as the Copy button does.
    QGuiApplication::clipboard()->setText(text.isEmpty() ? allText() : text);
}

}  // namespace tavrel::ui
