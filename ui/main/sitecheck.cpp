#include "ui/main/sitecheck.h"

#include "platform/failure.h"
#include "site/audit.h"
#include "site/sitefolders.h"
#include "ui/common/coremessages.h"
#include "ui/common/dialogs.h"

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
    void warning(const Message& message) override { lines.append(shown(message)); }
    QStringList lines;
};

// Shows the wait cursor while it lives.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

SiteCheck::SiteCheck(std::filesystem::path folder, std::filesystem::path programFolder, QWidget* parent)
    : QDialog(parent), folder_(std::move(folder)), programFolder_(std::move(programFolder))
{
    if (folder_.filename().empty() && folder_.has_parent_path() && folder_ != folder_.root_path())
        folder_ = folder_.parent_path();
    setWindowTitle(tr("Check site"));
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
    copy->setShortcutContext(Qt::WidgetShortcut);
    findings->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { copySelected(); });

    cmdCopy = new QPushButton(tr("Copy"), this);
    cmdRepair = new QPushButton(tr("Repair"), this);
    cmdClose = new QPushButton(tr("Close"), this);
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
    resize(metrics.averageCharWidth() * 100, metrics.height() * 24);
    check();
}

void SiteCheck::check()
{
    const WaitCursor wait;
    SaidLines said;
    fill(verifySite(folder_, {fs::path()}, programFolder_, false, said), said.lines);
}

void SiteCheck::repair()
{
    {
        const WaitCursor wait;
        SaidLines said;
        fill(verifySite(folder_, {fs::path()}, programFolder_, true, said), said.lines);
    }
    emit repaired();
}

void SiteCheck::fill(const SiteVerification& verification, const QStringList& said)
{
    // The link audit covers the folder and all below it: the pages of a site
    // link pictures across its folders.
    SiteAudit audit;
    std::vector<Message> problems = verification.problems;
    try {
        const SiteFolders site = siteFolders(folder_);
        problems.insert(problems.end(), site.unreadable.begin(), site.unreadable.end());
        audit = auditSite(folder_, site.folders);
    } catch (const Failure& failure) {
        problems.push_back(failure.message());
    }
    problems.insert(problems.end(), audit.problems.begin(), audit.problems.end());

    QStringList lines;
    for (const auto& finding : verification.repaired)
        lines.append(tr("Repaired: %1").arg(shown(finding.message)));
    lines.append(said);
    for (const auto& problem : problems)
        lines.append(shown(problem));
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
    if (lines.isEmpty())
        lines.append(tr("Nothing found: every locked picture's files are whole and no page links a locked picture."));

    findings->clear();
    findings->addItems(lines);
    summary->setText(tr("%1\nFindings: %2. Repair can mend: %3.")
                         .arg(QString::fromStdString(displayPath(folder_)))
                         .arg(found + static_cast<int>(problems.size()))
                         .arg(repairable));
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
    QGuiApplication::clipboard()->setText(text.isEmpty() ? allText() : text);
}

}  // namespace tavrel::ui
