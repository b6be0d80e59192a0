// Benchmark probe: starts the program as its own main() does, and tells on standard
// output how long after QJ_BENCH_T0 (nanoseconds of the real-time clock, taken by the
// caller just before the start) the main window had finished its start-up step and
// painted itself. With QJ_BENCH_DESIGNER=1 it then presses 设计该样式 and tells how long
// the designer took from the press until its template was loaded and painted, then
// closes both windows.
#include "Program.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>

namespace {

qint64 nowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double msSince(qint64 start) {
    return double(nowNs() - start) / 1e6;
}

// Paints a window that has run its start-up step. The step may run before the system has
// shown the window (exposed it); a repaint then does nothing, and the first paint would
// fall into whatever comes next. So the window is waited for (5 s at most), then painted.
void paintOnceShown(QWidget* window) {
    const QDeadlineTimer deadline(5000);
    while (window->windowHandle() && !window->windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window->repaint();
}

QWidget* topLevel(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return widget;
    return nullptr;
}

// Sees the start-up timers of the two windows fire and runs their steps itself; once a
// window's start-up step has run, the window is painted and the moment told.
class Probe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer)
            return false;
        const QString name = watched->objectName();
        const bool main = name == QLatin1String("timDataInit") && !mainSeen;
        const bool designer = name == QLatin1String("TimInit") && !designerSeen;
        if (!main && !designer)
            return false;
        (main ? mainSeen : designerSeen) = true;
        // The start-up step runs here, whole, whatever events it handles on its way.
        watched->event(event);
        if (main)
            mainReady();
        else
            designerReady();
        return true;
    }

private:
    void mainReady() {
        QWidget* window = topLevel("frmMain");
        if (window)
            paintOnceShown(window);
        std::printf("main window ready: %.1f ms\n", msSince(start));
        if (!window || qEnvironmentVariableIntValue("QJ_BENCH_DESIGNER") != 1) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        auto* design = window->findChild<QPushButton*>(QStringLiteral("btnDesign"));
        pressed = nowNs();
        // The designer runs modally inside the click; the window closes once it returns.
        design->click();
        QTimer::singleShot(0, qApp, [window] { window->close(); });
    }
    void designerReady() {
        QWidget* designer = topLevel("frmModDesign");
        if (designer)
            paintOnceShown(designer);
        std::printf("designer ready: %.1f ms after the press\n", msSince(pressed));
        std::fflush(stdout);
        if (designer)
            designer->close();
    }

    const qint64 start = qEnvironmentVariable("QJ_BENCH_T0").toLongLong();
    qint64 pressed = 0;
    bool mainSeen = false;
    bool designerSeen = false;
};

void installProbe() {
    qApp->installEventFilter(new Probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char** argv) {
    // As the program's own main().
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    return qingjianMain(argc, argv);
}
