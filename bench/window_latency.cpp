// How long the window takes to answer while Lock works through a batch of
// large pictures, against the same window at rest, side by side in one run.
//   window_latency INSTALL_FOLDER [PICTURES] [SIZE]
// A thread of its own stands in for the display: every 20 ms it hands the
// window's thread a call, as a click arrives, and the time until the call
// runs is the window's answer time. Prints the median and the longest answer
// at rest and during the lock, and how long the lock took.

#include "ui/main/frmmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A photo-like picture: gradients and a pattern, so that it compresses as a photo does.
QImage photo(int width, int height, int seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 47 + 120) % 360, 200, 90));
    painter.fillRect(picture.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.setPen(QColor::fromHsv((i * 37 + seed) % 360, 200, 200));
        painter.drawEllipse(QPoint((i * 7919) % width, (i * 104729) % height), 20 + i % 90, 10 + i % 60);
    }
    return picture;
}

// Hands the window's thread a call every 20 ms while it runs, and keeps how
// many milliseconds each took to be run.
class Clicks {
public:
    explicit Clicks(QObject* window) : window_(window) {}
    void start()
    {
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) {
                QElapsedTimer sent;
                sent.start();
                QMetaObject::invokeMethod(
                    window_,
                    [this, sent] {
                        const std::lock_guard lock(mutex_);
                        answers_.push_back(static_cast<double>(sent.nsecsElapsed()) / 1e6);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    std::vector<double> stop()
    {
        running_ = false;
        thread_.join();
        QApplication::processEvents();
        const std::lock_guard lock(mutex_);
        std::vector<double> answers;
        answers.swap(answers_);
        std::sort(answers.begin(), answers.end());
        return answers;
    }

private:
    QObject* window_;
    std::thread thread_;
    std::atomic<bool> running_ = false;
    std::mutex mutex_;
    std::vector<double> answers_;
};

double median(const std::vector<double>& sorted)
{
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
}

double longest(const std::vector<double>& sorted)
{
    return sorted.empty() ? 0 : sorted.back();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_latency INSTALL_FOLDER [PICTURES] [SIZE]\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QLoggingCategory::setFilterRules("qt.webenginecontext.info=false");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=3");
    QApplication application(argc, argv);
    const int pictures = argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;
    const int size = argc > 3 ? std::max(200, std::atoi(argv[3])) : 4000;

    QTemporaryDir scratch;
    const QString site = scratch.filePath("site");
    QDir().mkpath(site);
    QDir().mkpath(scratch.filePath("program"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.filePath("settings"));
    for (int i = 0; i < pictures; ++i)
        photo(size, size * 3 / 4, i).save(QDir(site).filePath(QString("photo%1.jpg").arg(i)), "JPEG", 90);

    tavrel::ui::frmMain window(argv[1], scratch.filePath("program").toStdString(), site);
    window.options().MosaicEnabled = tavrel::optionTrue;
    window.options().TileWidth = window.options().TileHeight = 199;
    window.show();
    QApplication::processEvents();
    if (window.TreeView1->topLevelItemCount() != pictures) {
        std::fprintf(stderr, "window_latency: %d pictures listed, not %d\n", window.TreeView1->topLevelItemCount(),
                     pictures);
        return 1;
    }
    for (int i = 0; i < pictures; ++i)
        window.TreeView1->topLevelItem(i)->setCheckState(0, Qt::Checked);

    // At rest, for as long as a second.
    Clicks rest(&window);
    rest.start();
    QTimer::singleShot(1000, &application, &QApplication::quit);
    QApplication::exec();
    const std::vector<double> atRest = rest.stop();

    // During the lock.
    Clicks working(&window);
    QObject::connect(&window, &tavrel::ui::frmMain::workFinished, &application, &QApplication::quit);
    QElapsedTimer lockTime;
    lockTime.start();
    working.start();
    window.llock();
    QApplication::exec();
    const double lockMs = static_cast<double>(lockTime.nsecsElapsed()) / 1e6;
    const std::vector<double> duringLock = working.stop();

    std::printf("answer to a click: at rest median %.1f ms, longest %.1f ms (%zu clicks); during the lock of %d "
                "pictures of %d x %d (%.0f ms) median %.1f ms, longest %.1f ms (%zu clicks)\n",
                median(atRest), longest(atRest), atRest.size(), pictures, size, size * 3 / 4, lockMs,
                median(duringLock), longest(duringLock), duringLock.size());
    return 0;
}
