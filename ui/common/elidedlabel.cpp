/*
 * A QLabel that keeps its whole text in fullText_ and shows only an elided copy. setFullText
 * stores the text, sets it as the tooltip and elides at once; every resize elides again for the
 * new width. The Ignored horizontal policy and a minimum width of zero let layouts make it
 * narrower than its text.
 */
#include "ui/common/elidedlabel.h"

namespace tavrel::ui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    fullText_ = text;
    setToolTip(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // The space for text excludes the margin on both sides and a positive indent; a negative
    // result is clamped to 0 below.
    const int room = contentsRect().width() - 2 * margin() - (indent() > 0 ? indent() : 0);
    setText(fontMetrics().elidedText(fullText_, Qt::ElideMiddle, std::max(0, room)));
}

}  // namespace tavrel::ui
