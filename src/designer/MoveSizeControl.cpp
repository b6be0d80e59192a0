#include "MoveSizeControl.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// The inside zone keeps 5 pixels from every edge, whatever margin the edges have.
constexpr int InsideMargin = 5;
// A sized side stops here, so the control keeps an inside zone to be moved by.
constexpr int MinimumSide = 2 * InsideMargin + 2;

// The sides of the control that follow the mouse.
enum Side { Left = 1, Right = 2, Top = 4, Bottom = 8, All = Left | Right | Top | Bottom };

struct Zone {
    Qt::CursorShape cursor;
    int sides; // 0: no zone
};

Zone zoneAt(int W, int H, int X, int Y, int m) {
    const bool left = X <= m;
    const bool right = X >= W - m;
    const bool top = Y <= m;
    const bool bottom = Y >= H - m;
    const bool middleX = m < X && X < W - m;
    const bool middleY = m < Y && Y < H - m;
    if (left && middleY)
        return {Qt::SizeHorCursor, Left};
    if (right && middleY)
        return {Qt::SizeHorCursor, Right};
    if (middleX && top)
        return {Qt::SizeVerCursor, Top};
    if (left && top)
        return {Qt::SizeFDiagCursor, Top | Left};
    if (right && top)
        return {Qt::SizeBDiagCursor, Top | Right};
    if (middleX && bottom)
        return {Qt::SizeVerCursor, Bottom};
    if (left && bottom)
        return {Qt::SizeBDiagCursor, Bottom | Left};
    if (right && bottom)
        return {Qt::SizeFDiagCursor, Bottom | Right};
    const int i = InsideMargin;
    if (i < X && X < W - i && i < Y && Y < H - i)
        return {Qt::SizeAllCursor, All};
    return {Qt::ArrowCursor, 0}; // only with a margin below 5
}

// One axis of the control, its start and length: the low and/or the high side
// follows the mouse's delta d (both for a move).
void moveSide(int& start, int& length, bool low, bool high, int d, int minimum) {
    if (low && high) {
        start += d;
    } else if (low) {
        const int end = start + length;
        start = std::min(start + d, end - minimum);
        length = end - start;
    } else if (high) {
        length = std::max(length + d, minimum);
    }
}

// The local loop of one move or size: follows the mouse until the left button is
// released. While the button is held, the windowing system sends the mouse to this
// program alone; an application event filter sees it whichever widget Qt hands it
// to, and keeps it from every widget meanwhile.
class DragLoop final : public QObject {
public:
    DragLoop(QWidget* target, int movingSides, QPoint grip)
        : control(target), sides(movingSides), start(target->geometry()) {
        anchor = inFrame(target->mapToGlobal(grip));
        minimum = QSize(std::min(start.width(), MinimumSide), std::min(start.height(), MinimumSide));
    }

    void run() {
        connect(control.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        qApp->installEventFilter(this);
        QGuiApplication::setOverrideCursor(control->cursor());
        loop.exec();
        QGuiApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window hands its input on to its widgets: act on the widgets' share only.
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() & Qt::LeftButton)
                follow(mouse->globalPosition().toPoint());
            else
                loop.quit(); // the release went astray
            return swallow(event);
        }
        case QEvent::MouseButtonRelease:
            // The control stays where the last movement put it.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                loop.quit();
            return swallow(event);
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                if (control)
                    control->setGeometry(start);
                loop.quit();
            }
            return swallow(event);
        case QEvent::Hide:
            if (watched == control)
                loop.quit();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: // accepted, so no shortcut fires either
            return swallow(event);
        default:
            return false;
        }
    }

private:
    static bool swallow(QEvent* event) {
        event->accept();
        return true;
    }

    // A global point in the parent's coordinates, held to the parent's area.
    QPoint inFrame(QPoint global) const {
        const QWidget* parent = control ? control->parentWidget() : nullptr;
        if (!parent)
            return global;
        const QPoint local = parent->mapFromGlobal(global);
        const QRect area = parent->rect();
        return {std::clamp(local.x(), area.left(), area.right()),
                std::clamp(local.y(), area.top(), area.bottom())};
    }

    void follow(QPoint global) {
        if (!control)
            return;
        const QPoint d = inFrame(global) - anchor;
        int x = start.x(), y = start.y(), width = start.width(), height = start.height();
        moveSide(x, width, sides & Left, sides & Right, d.x(), minimum.width());
        moveSide(y, height, sides & Top, sides & Bottom, d.y(), minimum.height());
        control->setGeometry(x, y, width, height);
    }

    QPointer<QWidget> control;
    const int sides;
    const QRect start;
    QPoint anchor; // where the mouse gripped, in the parent's coordinates
    QSize minimum;
    QEventLoop loop;
};

bool running = false; // one drag at a time

} // namespace

void MoveSizeControl(QWidget* Control, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers, int X,
                     int Y, int Margin) {
    if (!Control)
        return;
    const Zone zone = zoneAt(Control->width(), Control->height(), X, Y, Margin);
    if (zone.sides)
        Control->setCursor(zone.cursor);
    const Qt::KeyboardModifiers keys = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (Buttons != Qt::LeftButton || (Modifiers & keys) || !zone.sides || running ||
        Control->inherits("ShapeControl"))
        return;
    running = true;
    DragLoop(Control, zone.sides, QPoint(X, Y)).run();
    running = false;
}
