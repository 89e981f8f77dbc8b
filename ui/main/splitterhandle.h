#pragma once
// The splitter's handle: a transparent strip with the west-east arrow that
// reports a press, the pointer's moves (in pixels from its left edge) while a
// button is held, and the release.

#include <QWidget>

namespace tavrel::ui {

class SplitterHandle : public QWidget {
    Q_OBJECT

public:
    explicit SplitterHandle(QWidget* parent = nullptr);

signals:
    void pressed();
    void moved(int x);
    void released();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace tavrel::ui
