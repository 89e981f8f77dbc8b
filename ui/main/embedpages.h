#pragma once
// Tools > Embed in pages: what tavrel-cli embed -r does to the pages of the
// folder the main window shows and of every folder below it, shown first as
// a unified diff with what it cannot change; Apply makes the changes. Undo
// shows and makes the changes that give the pages back as they were.

#include <QDialog>

#include <filesystem>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tavrel::ui {

class EmbedPages : public QDialog {
    Q_OBJECT

public:
    EmbedPages(std::filesystem::path folder, QWidget* parent = nullptr);

    // Shows what Apply would change, for the choice made (embed or undo).
    void preview();
    // Makes the changes shown, then shows what is left.
    void apply();

    QRadioButton* optEmbed = nullptr;  // "Embed the locked pictures"
    QRadioButton* optUndo = nullptr;   // "Undo the embedding"
    QLabel* summary = nullptr;
    QPlainTextEdit* changes = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdClose = nullptr;

signals:
    // Pages or placeholders of the site were changed.
    void changed();

private:
    std::filesystem::path folder_;
};

}  // namespace tavrel::ui
