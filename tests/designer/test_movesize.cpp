// Moving and sizing an item control with the mouse: zones, cursors and the drag loop.
#include "Controls.h"
#include "MoveSizeControl.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

namespace {
constexpr int Margin = 5;

// Calls MoveSizeControl on every mouse movement over a control, as the designer does.
class MouseMoveHandler final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            MoveSizeControl(static_cast<QWidget*>(watched), mouse->buttons(), mouse->modifiers(), at.x(),
                            at.y(), Margin);
        }
        return false;
    }
};
const QRect Start(100, 100, 80, 40); // in the frame

void postMouse(QWidget* to, QEvent::Type type, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    const QPointF local = to->mapFromGlobal(global);
    QCoreApplication::postEvent(to,
                                new QMouseEvent(type, local, local, global, button, buttons, Qt::NoModifier));
}

} // namespace

class TestMoveSize : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cursors_data();
    void cursors();
    void drags_data();
    void drags();
    void onlyPlainLeftButtonStarts_data();
    void onlyPlainLeftButtonStarts();
    void endsWithoutRelease_data();
    void endsWithoutRelease();
    void otherInputWaitsForTheRelease();
    void throughTheWindow();

private:
    // Posts moves of the held left button by each offset from the grip, then
    // queues instead of the release, or else posts the release at the last
    // offset (at the grip without offsets); then calls MoveSizeControl as the
    // mouse-move handler would at the grip.
    void drag(QPoint grip, const QList<QPoint>& offsets, Qt::MouseButtons buttons = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier, const std::function<void()>& instead = {});

    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<QWidget> window;
    QWidget* frame = nullptr; // the control's parent, offset in the window
    QPointer<QWidget> control;
    QTimer watchdog;
};

void TestMoveSize::initTestCase() {
    // A drag loop that misses its end would otherwise hang the test.
    watchdog.setSingleShot(true);
    watchdog.setInterval(10000);
    connect(&watchdog, &QTimer::timeout, [] { qFatal("the drag loop never ended"); });
}

void TestMoveSize::init() {
    folder = std::make_unique<TempProgramFolder>(TempProgramFolder::Content::Empty);
    window = std::make_unique<QWidget>();
    window->resize(400, 300);
    frame = new QWidget(window.get());
    frame->setGeometry(20, 30, 360, 240);
    control = new QLineEdit(frame);
    control->setGeometry(Start);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestMoveSize::cleanup() {
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    window.reset();
    folder.reset();
}

void TestMoveSize::drag(QPoint grip, const QList<QPoint>& offsets, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers, const std::function<void()>& instead) {
    const QPoint at = control->mapToGlobal(grip);
    for (const QPoint& offset : offsets)
        postMouse(control, QEvent::MouseMove, at + offset, Qt::NoButton, Qt::LeftButton);
    if (instead)
        QMetaObject::invokeMethod(window.get(), instead, Qt::QueuedConnection);
    else
        postMouse(control, QEvent::MouseButtonRelease, at + (offsets.isEmpty() ? QPoint() : offsets.last()),
                  Qt::LeftButton, Qt::NoButton);
    watchdog.start();
    MoveSizeControl(control, buttons, modifiers, grip.x(), grip.y(), Margin);
    watchdog.stop();
    if (control)
        QCoreApplication::removePostedEvents(control); // what a loop that never started left
}

void TestMoveSize::cursors_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<Qt::CursorShape>("cursor");

    const QSize s(80, 40);
    QTest::newRow("left edge") << s << 5 << QPoint(5, 20) << Qt::SizeHorCursor;
    QTest::newRow("left edge at 0") << s << 5 << QPoint(0, 6) << Qt::SizeHorCursor;
    QTest::newRow("right edge") << s << 5 << QPoint(75, 34) << Qt::SizeHorCursor;
    QTest::newRow("top edge") << s << 5 << QPoint(6, 5) << Qt::SizeVerCursor;
    QTest::newRow("bottom edge") << s << 5 << QPoint(74, 35) << Qt::SizeVerCursor;
    QTest::newRow("top-left corner") << s << 5 << QPoint(5, 5) << Qt::SizeFDiagCursor;
    QTest::newRow("top-right corner") << s << 5 << QPoint(75, 0) << Qt::SizeBDiagCursor;
    QTest::newRow("bottom-left corner") << s << 5 << QPoint(0, 39) << Qt::SizeBDiagCursor;
    QTest::newRow("bottom-right corner") << s << 5 << QPoint(79, 35) << Qt::SizeFDiagCursor;
    QTest::newRow("inside, next to the corner") << s << 5 << QPoint(6, 6) << Qt::SizeAllCursor;
    QTest::newRow("inside") << s << 5 << QPoint(40, 20) << Qt::SizeAllCursor;
    QTest::newRow("wider margin") << s << 8 << QPoint(7, 20) << Qt::SizeHorCursor;
    // The inside keeps 5 pixels whatever the margin: between them lies no zone.
    QTest::newRow("narrow margin, inside") << s << 2 << QPoint(6, 20) << Qt::SizeAllCursor;
    QTest::newRow("narrow margin, no zone") << s << 2 << QPoint(4, 20) << Qt::CrossCursor;
}

void TestMoveSize::cursors() {
    QFETCH(QSize, size);
    QFETCH(int, margin);
    QFETCH(QPoint, at);
    QFETCH(Qt::CursorShape, cursor);

    for (QWidget* c : {control.data(), createItemControl(ControlKind::Shape, frame)}) {
        c->resize(size);
        c->setCursor(Qt::CrossCursor);
        MoveSizeControl(c, Qt::NoButton, Qt::NoModifier, at.x(), at.y(), margin);
        QCOMPARE(c->cursor().shape(), cursor);
        QCOMPARE(c->size(), size);
    }
}

void TestMoveSize::drags_data() {
    QTest::addColumn<QPoint>("grip");
    QTest::addColumn<QList<QPoint>>("offsets");
    QTest::addColumn<QRect>("expected");

    const QList<QPoint> by10{{4, 3}, {10, 10}};
    QTest::newRow("bottom-right corner") << QPoint(78, 38) << by10 << QRect(100, 100, 90, 50);
    QTest::newRow("top-left corner") << QPoint(2, 2) << by10 << QRect(110, 110, 70, 30);
    QTest::newRow("top-right corner") << QPoint(78, 2) << by10 << QRect(100, 110, 90, 30);
    QTest::newRow("bottom-left corner") << QPoint(2, 38) << by10 << QRect(110, 100, 70, 50);
    QTest::newRow("left edge") << QPoint(2, 20) << by10 << QRect(110, 100, 70, 40);
    QTest::newRow("right edge") << QPoint(78, 20) << by10 << QRect(100, 100, 90, 40);
    QTest::newRow("top edge") << QPoint(40, 2) << by10 << QRect(100, 110, 80, 30);
    QTest::newRow("bottom edge") << QPoint(40, 38) << by10 << QRect(100, 100, 80, 50);
    QTest::newRow("move") << QPoint(40, 20) << by10 << QRect(110, 110, 80, 40);
    QTest::newRow("move back and forth")
        << QPoint(40, 20) << QList<QPoint>{{30, 30}, {-10, -5}} << QRect(90, 95, 80, 40);
    QTest::newRow("release without movement") << QPoint(40, 20) << QList<QPoint>{} << Start;
    QTest::newRow("out and back") << QPoint(78, 38) << QList<QPoint>{{50, 50}, {0, 0}} << Start;
    QTest::newRow("left edge past the right one")
        << QPoint(2, 20) << QList<QPoint>{{100, 0}} << QRect(168, 100, 12, 40);
    QTest::newRow("bottom edge past the top one")
        << QPoint(40, 38) << QList<QPoint>{{0, -100}} << QRect(100, 100, 80, 12);
    // The frame is 360 x 240; the mouse is held inside it, the control may stick out.
    QTest::newRow("move past the frame's right")
        << QPoint(40, 20) << QList<QPoint>{{1000, 0}} << QRect(319, 100, 80, 40);
    QTest::newRow("move past the frame's top-left")
        << QPoint(40, 20) << QList<QPoint>{{-1000, -1000}} << QRect(-40, -20, 80, 40);
    QTest::newRow("corner past the frame's bottom-right")
        << QPoint(78, 38) << QList<QPoint>{{500, 500}} << QRect(100, 100, 261, 141);
}

void TestMoveSize::drags() {
    QFETCH(QPoint, grip);
    QFETCH(QList<QPoint>, offsets);
    QFETCH(QRect, expected);

    drag(grip, offsets);
    QCOMPARE(control->geometry(), expected);
}

void TestMoveSize::onlyPlainLeftButtonStarts_data() {
    QTest::addColumn<Qt::MouseButtons>("buttons");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("shape");
    QTest::addColumn<bool>("starts");

    using B = Qt::MouseButtons;
    using K = Qt::KeyboardModifiers;
    QTest::newRow("left") << B(Qt::LeftButton) << K(Qt::NoModifier) << false << true;
    QTest::newRow("left, keypad key") << B(Qt::LeftButton) << K(Qt::KeypadModifier) << false << true;
    QTest::newRow("left with Ctrl") << B(Qt::LeftButton) << K(Qt::ControlModifier) << false << false;
    QTest::newRow("left with Shift") << B(Qt::LeftButton) << K(Qt::ShiftModifier) << false << false;
    QTest::newRow("left with Alt") << B(Qt::LeftButton) << K(Qt::AltModifier) << false << false;
    QTest::newRow("right") << B(Qt::RightButton) << K(Qt::NoModifier) << false << false;
    QTest::newRow("middle") << B(Qt::MiddleButton) << K(Qt::NoModifier) << false << false;
    QTest::newRow("left and right") << (Qt::LeftButton | Qt::RightButton) << K(Qt::NoModifier) << false
                                    << false;
    QTest::newRow("no button") << B(Qt::NoButton) << K(Qt::NoModifier) << false << false;
    QTest::newRow("left on a shape") << B(Qt::LeftButton) << K(Qt::NoModifier) << true << false;
}

void TestMoveSize::onlyPlainLeftButtonStarts() {
    QFETCH(Qt::MouseButtons, buttons);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, shape);
    QFETCH(bool, starts);

    if (shape) {
        delete control;
        control = createItemControl(ControlKind::Shape, frame);
        control->setGeometry(Start);
    }
    // The events a drag would see; a drag that wrongly starts moves the control.
    drag(QPoint(40, 20), {{10, 10}}, buttons, modifiers);
    QCOMPARE(control->geometry(), starts ? Start.translated(10, 10) : Start);
    QCOMPARE(control->cursor().shape(), Qt::SizeAllCursor);
}

void TestMoveSize::endsWithoutRelease_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("Esc puts it back") << "esc" << Start;
    QTest::newRow("hidden") << "hide" << Start.translated(10, 10);
    QTest::newRow("destroyed") << "delete" << QRect();
    QTest::newRow("button up elsewhere, unseen") << "buttonless move" << Start.translated(10, 10);
}

void TestMoveSize::endsWithoutRelease() {
    QFETCH(QString, how);
    QFETCH(QRect, expected);

    QRect live;
    drag(QPoint(40, 20), {{10, 10}}, Qt::LeftButton, Qt::NoModifier, [&] {
        live = control->geometry();
        if (how == "esc")
            QCoreApplication::postEvent(control,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        else if (how == "hide")
            control->hide();
        else if (how == "delete")
            delete control;
        else
            postMouse(frame, QEvent::MouseMove, frame->mapToGlobal(QPoint(5, 5)), Qt::NoButton, Qt::NoButton);
    });
    QCOMPARE(live, Start.translated(10, 10)); // it followed the mouse at once
    QCOMPARE(control ? control->geometry() : QRect(), expected);
}

void TestMoveSize::otherInputWaitsForTheRelease() {
    auto* spin = new QSpinBox(frame);
    spin->setGeometry(0, 0, 80, 24);
    spin->setFocus();
    const QPoint onSpin = spin->mapToGlobal(QPoint(40, 12));
    const QPoint at = control->mapToGlobal(QPoint(40, 20));
    drag(QPoint(40, 20), {{5, 5}}, Qt::LeftButton, Qt::NoModifier, [&] {
        postMouse(spin, QEvent::MouseButtonPress, onSpin, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
        postMouse(spin, QEvent::MouseButtonRelease, onSpin, Qt::RightButton, Qt::LeftButton);
        QCoreApplication::postEvent(spin, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier));
        QCoreApplication::postEvent(spin, new QWheelEvent(QPointF(40, 12), onSpin, QPoint(), QPoint(0, 120),
                                                          Qt::LeftButton, Qt::NoModifier, Qt::NoScrollPhase,
                                                          false));
        postMouse(control, QEvent::MouseMove, at + QPoint(10, 10), Qt::NoButton, Qt::LeftButton);
        postMouse(control, QEvent::MouseButtonRelease, at + QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
    });
    QCOMPARE(control->geometry(), Start.translated(10, 10));
    QCOMPARE(spin->value(), 0);
}

// Real input, routed by the window to the widget under the mouse, and a window
// that takes clicks as before once the drag is over.
void TestMoveSize::throughTheWindow() {
    auto* button = new QPushButton(QStringLiteral("OK"), frame);
    button->setGeometry(0, 0, 80, 24);
    button->show();
    QSignalSpy clicks(button, &QPushButton::clicked);
    MouseMoveHandler handler;
    control->setMouseTracking(true);
    control->installEventFilter(&handler);
    QWindow* handle = window->windowHandle();
    const auto inWindow = [&](QWidget* w, QPoint at) { return w->mapTo(window.get(), at); };
    const QPoint grip = inWindow(control, QPoint(78, 38)); // the bottom-right corner

    QTest::mouseMove(handle, grip);
    QCOMPARE(control->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            QTest::mouseMove(handle, grip + QPoint(10, 10));
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(10, 10));
        },
        Qt::QueuedConnection);
    watchdog.start();
    QTest::mouseMove(handle, grip + QPoint(1, 1)); // starts the drag
    watchdog.stop();
    QCOMPARE(control->geometry(), QRect(100, 100, 89, 49));
    QCOMPARE(clicks.count(), 0);

    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, inWindow(button, QPoint(40, 12)));
    QCOMPARE(clicks.count(), 1);
}

QTEST_MAIN(TestMoveSize)
#include "test_movesize.moc"
