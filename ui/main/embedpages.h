#pragma once
// Tools > Embed in pages: what tavrel-cli embed -r does to the pages of the
// folder the main window shows and of every folder below it, shown first as
// a unified diff with what it cannot change; Apply makes the changes. Undo
// shows and makes the changes that give the pages back as they were.

#include <QDialog>
#include <QString>

#include <filesystem>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tavrel::ui {

class BackgroundWork;

class EmbedPages : public QDialog {
    Q_OBJECT

public:
    // Apply holds the site locks kept in programFolder while it works.
    EmbedPages(std::filesystem::path folder, std::filesystem::path programFolder, QWidget* parent = nullptr);
    // Waits for a preview or apply still running.
    ~EmbedPages() override;

    // Shows what Apply would change, for the choice made (embed or undo);
    // worked out on a thread of its own, then ready().
    void preview();
    // Makes the changes shown, on a thread of its own, then shows what is
    // left and emits ready().
    void apply();
    // A preview or apply is running.
    bool working() const;

    QRadioButton* optEmbed = nullptr;  // "Embed the locked pictures"
    QRadioButton* optUndo = nullptr;   // "Undo the embedding"
    QLabel* summary = nullptr;
    QPlainTextEdit* changes = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdClose = nullptr;

signals:
    // Pages or placeholders of the site were changed.
    void changed();
    // The text shows the outcome of the last preview or apply.
    void ready();

protected:
    void done(int result) override;

private:
    void setWorking(bool working);

    std::filesystem::path folder_;
    std::filesystem::path programFolder_;
    BackgroundWork* work_ = nullptr;
    bool previewAgain_ = false;  // the choice changed while a preview ran
    bool applied_ = false;       // the next preview follows an Apply...
    QString done_;               // ...which did this
};

}  // namespace tavrel::ui
