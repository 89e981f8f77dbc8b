/*
 * Previews and applies the page changes embedSite makes to a folder and every folder below it,
 * running each pass through BackgroundWork. The constructor builds the controls and starts a first
 * preview; switching between embed and undo starts another, and apply runs the real pass and then
 * chains into a preview whose text begins with what was done. BackgroundWork runs one job at a
 * time: while it runs, setWorking shows a wait cursor and disables the choices and Close, done
 * refuses to close, and the destructor waits for it. previewAgain_, applied_ and done_ carry state
 * from a finished run into the next preview.
 */
#include "ui/main/embedpages.h"

#include "platform/failure.h"
#include "platform/filesystem.h"
#include "site/embed.h"
#include "site/sitefolders.h"
#include "ui/common/coremessages.h"
#include "ui/common/dialogs.h"
#include "ui/main/backgroundwork.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace tavrel::ui {

namespace {

// The run over the folder and every folder below it; a run that changes
// pages holds their site locks, so that no lock or unlock runs at once.
EmbedRun runOn(const std::filesystem::path& folder, const std::filesystem::path& programFolder, bool undo, bool dryRun)
{
    // Errors become problem lines rather than exceptions, so the dialog always receives a result
    // to show.
    EmbedRun run;
    try {
        const SiteFolders site = siteFolders(folder, realFileSystem());
        std::vector<SiteLock> locks;
        // A dry run takes no locks; a real run keeps them in this vector, which lives until the
        // function returns, after embedSite has finished.
        if (!dryRun)
            locks = takeEmbedLocks(folder, site.folders, site.folders, programFolder, realFileSystem());
        run = embedSite(folder, site.folders, site.folders, undo, dryRun, realFileSystem());
        // Folders that could not be read are listed after embedSite's own problems.
        run.problems.insert(run.problems.end(), site.unreadable.begin(), site.unreadable.end());
    } catch (const Failure& failure) {
        run.problems.push_back(failure.message());
    } catch (const std::exception& error) {
        run.problems.push_back(errorMessage(error));
    }
    return run;
}

// What is left to the author and what went wrong, one line each.
QString leftOver(const EmbedRun& run)
{
    // Advice lines come before problem lines, each ending in a newline; with neither, the text is
    // empty.
    QString text;
    for (const auto& advice : run.advice)
        text += translated(adviceLine(advice), true) + "\n";
    for (const auto& problem : run.problems)
        text += translated(problem, true) + "\n";
    return text;
}

}  // namespace

EmbedPages::EmbedPages(std::filesystem::path folder, std::filesystem::path programFolder, QWidget* parent)
    : QDialog(parent), folder_(std::move(folder)), programFolder_(std::move(programFolder))
{
    // A path ending in a separator, such as "/home/site/", has an empty filename and becomes
    // "/home/site"; a root such as "/" is kept as it is.
    if (folder_.filename().empty() && folder_.has_parent_path() && folder_ != folder_.root_path())
        folder_ = folder_.parent_path();
    setWindowTitle(tr("Embed in pages"));
    // work_ must exist before preview() runs at the end of the constructor, since working()
    // dereferences it.
    work_ = new BackgroundWork(this);
    useDialogFrame(*this);

    optEmbed = new QRadioButton(tr("Show the locked pictures in place in the pages"), this);
    optUndo = new QRadioButton(tr("Give the pages back as they were"), this);
    optEmbed->setChecked(true);
    summary = new QLabel(this);
    summary->setWordWrap(true);
    changes = new QPlainTextEdit(this);
    changes->setReadOnly(true);
    changes->setLineWrapMode(QPlainTextEdit::NoWrap);
    changes->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    cmdApply = new QPushButton(tr("Apply"), this);
    cmdClose = new QPushButton(tr("Close"), this);
    cmdClose->setDefault(true);
    // toggled fires on optEmbed whether it is checked or unchecked, so either choice starts
    // exactly one preview.
    connect(optEmbed, &QRadioButton::toggled, this, [this] { preview(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { apply(); });
    // Close goes through done(), which keeps the dialog open while a run is in progress.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(optEmbed);
    layout->addWidget(optUndo);
    layout->addWidget(summary);
    layout->addWidget(changes, 1);
    layout->addLayout(buttons);

    const QFontMetrics metrics(font());
    // With an average character width of 7 pixels and a line height of 16, the dialog opens at
    // 770×480.
    resize(metrics.averageCharWidth() * 110, metrics.height() * 30);
    preview();
}

EmbedPages::~EmbedPages()
{
    // Only a run still in progress needs this; the wait cursor it pushed is popped once the work
    // has been deleted.
    if (working()) {
        delete work_;  // waits for it
        work_ = nullptr;
        QApplication::restoreOverrideCursor();
    }
}

bool EmbedPages::working() const
{
    return work_->running();
}

void EmbedPages::done(int result)
{
    // The dialog stays until its run has ended.
    if (!working())
        QDialog::done(result);
}

void EmbedPages::setWorking(bool working)
{
    // Override cursors stack, so each true here must be matched by exactly one false.
    if (working)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    optEmbed->setEnabled(!working);
    optUndo->setEnabled(!working);
    cmdClose->setEnabled(!working);
    // Apply is re-enabled only by a finished preview, and only when its diff is non-empty.
    if (working)
        cmdApply->setEnabled(false);
}

void EmbedPages::preview()
{
    // A request made during any run, an apply included, only sets the flag; the finishing handler
    // starts the preview.
    if (working()) {
        previewAgain_ = true;
        return;
    }
    const bool undo = optUndo->isChecked();
    setWorking(true);
    auto run = std::make_shared<EmbedRun>();
    // The worker closure captures copies and no this, and writes its result through the shared
    // pointer that the finishing closure also holds.
    work_->start([folder = folder_, program = programFolder_, undo, run] { *run = runOn(folder, program, undo, true); },
                 [this, undo, run] {
                     setWorking(false);
                     const int pages = static_cast<int>(run->changed.size());
                     // An empty diff shows "Nothing to change." even when problems are listed, and
                     // Apply then stays disabled.
                     if (run->diff.empty())
                         summary->setText(tr("Nothing to change."));
                     else if (undo)
                         summary->setText(tr("Apply gives back %n page(s) as they were:", nullptr, pages));
                     else
                         summary->setText(tr("Apply changes %n page(s) as shown; what it cannot change is listed "
                                             "after the changes:",
                                             nullptr, pages));
                     // The pages' bytes, shown as Latin-1 where they are not UTF-8.
                     const QString diff = QString::fromUtf8(run->diff.data(), static_cast<qsizetype>(run->diff.size()));
                     // A newline separates the diff from the leftover lines only when there is a
                     // diff.
                     const QString shown = diff + (diff.isEmpty() ? QString() : "\n") + leftOver(*run);
                     // After Apply, what it did comes first.
                     changes->setPlainText(applied_ ? done_ + "\n" + shown : shown);
                     // Cleared here, so only the first preview after an Apply shows what it did.
                     applied_ = false;
                     done_.clear();
                     cmdApply->setText(undo ? tr("Undo embedding") : tr("Embed"));
                     cmdApply->setEnabled(!run->diff.empty());
                     // If the user switched to undo while an embed preview ran, the choice now
                     // differs and the preview runs again; ready() is emitted only for a preview
                     // that matches the current choice.
                     if (previewAgain_ || undo != optUndo->isChecked()) {
                         previewAgain_ = false;
                         preview();
                         return;
                     }
                     emit ready();
                 });
}

void EmbedPages::apply()
{
    // Ignored while a preview or apply is running.
    if (working())
        return;
    const bool undo = optUndo->isChecked();
    setWorking(true);
    auto run = std::make_shared<EmbedRun>();
    work_->start(
        [folder = folder_, program = programFolder_, undo, run] { *run = runOn(folder, program, undo, false); },
        [this, undo, run] {
            setWorking(false);
            // changed() is emitted only when at least one page was written.
            if (!run->changed.empty())
                emit changed();
            QString done;
            // One line per changed page, for example "Embedded: " followed by the printable page
            // name.
            for (const auto& [page, tags] : run->changed)
                done +=
                    (undo ? tr("Undone: %1") : tr("Embedded: %1")).arg(QString::fromStdString(printable(page))) + "\n";
            done_ = done;
            applied_ = true;
            // The follow-up preview shows what still differs, with done_ placed first, and it is
            // this preview that emits ready().
            preview();
        });
}

}  // namespace tavrel::ui
