#pragma once
// A one-line label that shows as much of its text as fits, eliding in the
// middle (the start and the end of a path say the most). The whole text is
// its tooltip.

#include <QLabel>

namespace tavrel::ui {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return fullText_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString fullText_;
};

}  // namespace tavrel::ui
