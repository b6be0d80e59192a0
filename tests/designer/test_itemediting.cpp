// Editing the items of a template in the designer: the geometry boxes with their
// clamps and print positions, mouse drags and hovers over the selected item, the
// nudges, the picture click, fonts and styles, the hidden state and F1, a
// selection without a record, placing library items, the mini toolbar's place and
// the undo keys; each on a temporary program folder with the sample templates,
// through mouse and key events on the shown window.
#include "AppState.h"
#include "Controls.h"
#include "ItemScrollBox.h"
#include "TestSupport.h"
#include "TfrmModDesign.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <memory>
#include <tuple>

namespace {

template <typename T> T* part(const QWidget& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("the window has no %s", qPrintable(name));
    return found;
}

// What the tests compare of a record: the print and picture positions.
struct Place {
    int x1, y1, x2, y2;
    bool operator==(const Place&) const = default;
};

char* toString(const Place& place) {
    return QTest::toString(
        QStringLiteral("x1=%1 y1=%2 x2=%3 y2=%4").arg(place.x1).arg(place.y1).arg(place.x2).arg(place.y2));
}

Place placeOf(const TSaveMemo& record) {
    return {record.x1, record.y1, record.x2, record.y2};
}

// The values of every record, to show that nothing was written.
std::vector<TSaveMemo> snapshot(const TfrmModDesign& window) {
    std::vector<TSaveMemo> values;
    for (const auto& record : window.designSurface()->ItemRecords)
        values.push_back(*record);
    return values;
}

// Where the mini toolbar is beside an item: "above" or "below" it, next to it and in
// the part of the picture in view; anything else says what is wrong.
QString miniToolbarSide(const QWidget& window, const QWidget* item) {
    const auto* mini = part<QFrame>(window, "pMinTool");
    const auto* picture = part<QLabel>(window, "imgMod");
    const QWidget* canvas = picture->parentWidget();
    const QWidget* view = canvas->parentWidget();
    const QRect inView = QRect(canvas->mapFrom(view, QPoint(0, 0)), view->size()) & picture->geometry();
    const QRect bar = mini->geometry();
    const QRect box = item->geometry();
    if (!mini->isVisible())
        return "hidden";
    if (bar.intersects(box))
        return "over the item";
    if (!inView.contains(bar))
        return "out of view";
    constexpr int near = 4;
    if (bar.bottom() < box.top() && box.top() - bar.bottom() <= near)
        return "above";
    if (bar.top() > box.bottom() && bar.top() - box.bottom() <= near)
        return "below";
    return "apart from the item";
}

// A click as the user makes it: through the window, which finds the widget under the
// point (a box may let it through).
void clickThroughWindow(QWidget* on, QPoint at) {
    QWidget* top = on->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, top->mapFromGlobal(on->mapToGlobal(at)));
}

void postMouse(QWidget* to, QEvent::Type type, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    const QPointF local = to->mapFromGlobal(global);
    QCoreApplication::postEvent(to,
                                new QMouseEvent(type, local, local, global, button, buttons, Qt::NoModifier));
}

} // namespace

Q_DECLARE_METATYPE(Place)

class TestItemEditing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void positionBoxes_data();
    void positionBoxes();
    void drags_data();
    void drags();
    void hoverRecomputesTypedPrintPosition();
    void nudges_data();
    void nudges();
    void pictureClick_data();
    void pictureClick();
    void fontAndStyle_data();
    void fontAndStyle();
    void copyRightCannotBeHidden();
    void markersLockHiddenAndKeepMiniToolbar_data();
    void markersLockHiddenAndKeepMiniToolbar();
    void f1ShowsHiddenItem_data();
    void f1ShowsHiddenItem();
    void anAddedItemIsEditedAtOnce();
    void placingFromTheLibrary_data();
    void placingFromTheLibrary();
    void aWaitingItemGoesWhereClicked_data();
    void aWaitingItemGoesWhereClicked();
    void miniToolbarHidesNothing_data();
    void miniToolbarHidesNothing();
    void undoAndRedo_data();
    void undoAndRedo();
    void undoKeysInABox_data();
    void undoKeysInABox();
    void keysOnThePicture();
    void returnInABoxPressesNoButton_data();
    void returnInABoxPressesNoButton();

private:
    // A designer on template 1, shown, active and past its start-up step.
    void open();
    QWidget* control(const QString& note) const;
    TSaveMemo& record(const QString& note) const;
    // Selects an item as the user does: a click on its control gives it the focus.
    void clickItem(const QString& note);
    // Clicks a node of the library tree.
    void clickNode(const QString& text);
    // Gives a toolbar box the focus and types a new value into it.
    void type(const QString& box, const QString& text);
    // Sets an item's positions in the database, before the window opens.
    static void storePlace(const QString& note, const Place& place);

    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TestDataModule> module;
    std::unique_ptr<TfrmModDesign> window;
    QTimer watchdog;
};

void TestItemEditing::initTestCase() {
    // A drag loop that misses its end would otherwise hang the test.
    watchdog.setSingleShot(true);
    watchdog.setInterval(10000);
    connect(&watchdog, &QTimer::timeout, [] { qFatal("the drag loop never ended"); });
}

void TestItemEditing::init() {
    folder = std::make_unique<TempProgramFolder>();
    dialogs = std::make_unique<ScriptedDialogs>();
    module = std::make_unique<TestDataModule>();
    QVERIFY(module->connect(*folder));
}

void TestItemEditing::cleanup() {
    window.reset();
    QVERIFY2(dialogs->shown.isEmpty(), qPrintable(dialogs->texts().join(u'|')));
    module.reset();
    dialogs.reset();
    folder.reset();
}

void TestItemEditing::open() {
    window = std::make_unique<TfrmModDesign>();
    window->TemplateID = 1;
    window->resize(1200, 820);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTimer* timer = part<QTimer>(*window, "TimInit");
    QVERIFY(QTest::qWaitFor([timer] { return !timer->isActive(); }, 5000));
    QVERIFY(window->designSurface());
}

QWidget* TestItemEditing::control(const QString& note) const {
    QWidget* found = part<ItemScrollBox>(*window, "MScrollBox")->findComponent(note);
    if (!found)
        qFatal("no control %s", qPrintable(note));
    return found;
}

TSaveMemo& TestItemEditing::record(const QString& note) const {
    const int index = window->designSurface()->IndexOfItem(note);
    if (index < 0)
        qFatal("no record %s", qPrintable(note));
    return *window->designSurface()->ItemRecords[std::size_t(index)];
}

void TestItemEditing::clickItem(const QString& note) {
    QWidget* item = control(note);
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    QVERIFY(item->hasFocus());
    QCOMPARE(part<QLabel>(*window, "lblName")->text(), record(note).Text);
}

void TestItemEditing::clickNode(const QString& text) {
    auto* tree = part<QTreeWidget>(*window, "itemList");
    QTreeWidgetItem* node = window->FindTreeNode(text);
    QVERIFY(node);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

void TestItemEditing::type(const QString& box, const QString& text) {
    auto* spin = part<QSpinBox>(*window, box);
    spin->setFocus();
    QVERIFY(spin->hasFocus());
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, text);
}

void TestItemEditing::storePlace(const QString& note, const Place& place) {
    execSql(QStringLiteral("update ModItems set x1=%1, y1=%2, x2=%3, y2=%4 where TabID=1 and Note='%5'")
                .arg(place.x1)
                .arg(place.y1)
                .arg(place.x2)
                .arg(place.y2)
                .arg(note));
}

void TestItemEditing::positionBoxes_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Place>("start");
    QTest::addColumn<Place>("expected");
    QTest::addColumn<QString>("printBox"); // the box showing the print coordinate that changed
    QTest::addColumn<int>("printShown");

    // Picture 768 × 544. Scale 3 on both axes unless a row says otherwise.
    const Place three{60, 30, 20, 10};
    QTest::newRow("left at the item's scale") << "edtItemLeft"
                                              << "25" << three << Place{75, 30, 25, 10} << "edtPX" << 75;
    QTest::newRow("left, a half to the even 2")
        << "edtItemLeft"
        << "5" << Place{20, 1, 40, 2} << Place{2, 1, 5, 2} << "edtPX" << 2;
    QTest::newRow("left, a half to the even 4")
        << "edtItemLeft"
        << "7" << Place{20, 1, 40, 2} << Place{4, 1, 7, 2} << "edtPX" << 4;
    QTest::newRow("left 0 becomes 1, printed at 3") << "edtItemLeft"
                                                    << "0" << three << Place{3, 30, 1, 10} << "edtPX" << 3;
    QTest::newRow("left beyond the picture")
        << "edtItemLeft"
        << "5000" << three << Place{2304, 30, 768, 10} << "edtPX" << 2304;
    QTest::newRow("left with a stored top of 0 keeps its print position")
        << "edtItemLeft"
        << "25" << Place{60, 30, 20, 0} << Place{60, 30, 25, 0} << "edtPX" << 60;
    QTest::newRow("top at the item's scale") << "edtItemTop"
                                             << "25" << three << Place{60, 75, 20, 25} << "edtPY" << 75;
    QTest::newRow("top, a half to the even 2")
        << "edtItemTop"
        << "5" << Place{1, 20, 2, 40} << Place{1, 2, 2, 5} << "edtPY" << 2;
    QTest::newRow("top, a half to the even 4")
        << "edtItemTop"
        << "7" << Place{1, 20, 2, 40} << Place{1, 4, 2, 7} << "edtPY" << 4;
    QTest::newRow("top 0 becomes 1, printed at 3") << "edtItemTop"
                                                   << "0" << three << Place{60, 3, 20, 1} << "edtPY" << 3;
    QTest::newRow("top beyond the picture") << "edtItemTop"
                                            << "9999" << three << Place{60, 1632, 20, 544} << "edtPY" << 1632;
    QTest::newRow("top with a stored left of 0 keeps its print position")
        << "edtItemTop"
        << "25" << Place{60, 30, 0, 10} << Place{60, 30, 0, 25} << "edtPY" << 30;
    QTest::newRow("print Y typed changes y1 only")
        << "edtPY"
        << "123" << three << Place{60, 123, 20, 10} << "edtPY" << 123;
}

// Typed values reach the record, with the clamps and the print position of the
// item's own scale, and move the control at once.
void TestItemEditing::positionBoxes() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(Place, start);
    QFETCH(Place, expected);
    QFETCH(QString, printBox);
    QFETCH(int, printShown);
    storePlace("YQR", start);
    open();
    // The focus alone selects it: no mouse passes over the item.
    control("YQR")->setFocus();
    QCOMPARE(part<QLabel>(*window, "lblName")->text(), QStringLiteral("受邀人"));

    type(box, typed);
    QCOMPARE(placeOf(record("YQR")), expected);
    QCOMPARE(part<QSpinBox>(*window, printBox)->value(), printShown);
    const auto* picture = part<QLabel>(*window, "imgMod");
    QCOMPARE(control("YQR")->pos(), picture->pos() + QPoint(expected.x2, expected.y2));
}

void TestItemEditing::drags_data() {
    QTest::addColumn<QString>("grip"); // corner, inside, left edge
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<QRect>("geometry"); // of the control and in the record, picture pixels
    QTest::addColumn<Place>("expected");
    // Non-zero: the button goes down at the grip and the first movement is only
    // reported this far from it; the control must still follow the whole way.
    QTest::addColumn<QPoint>("late");

    // YQR: 130 × 26 at (70, 115), printed at the same scale 3 on both axes.
    const Place start{210, 345, 70, 115};
    QTest::newRow("bottom-right corner by 10") << "corner" << QPoint(10, 10) << Qt::KeyboardModifiers()
                                               << QRect(70, 115, 140, 36) << start << QPoint();
    QTest::newRow("inside moves") << "inside" << QPoint(10, 10) << Qt::KeyboardModifiers()
                                  << QRect(80, 125, 130, 26) << Place{240, 375, 80, 125} << QPoint();
    QTest::newRow("inside, first movement reported late")
        << "inside" << QPoint(10, 10) << Qt::KeyboardModifiers() << QRect(80, 125, 130, 26)
        << Place{240, 375, 80, 125} << QPoint(4, 3);
    QTest::newRow("left edge, first movement reported late")
        << "left" << QPoint(10, 0) << Qt::KeyboardModifiers() << QRect(80, 115, 120, 26)
        << Place{240, 345, 80, 115} << QPoint(6, 0);
    QTest::newRow("left edge") << "left" << QPoint(10, 0) << Qt::KeyboardModifiers()
                               << QRect(80, 115, 120, 26) << Place{240, 345, 80, 115} << QPoint();
    QTest::newRow("Ctrl held: nothing moves")
        << "corner" << QPoint(10, 10) << Qt::KeyboardModifiers(Qt::ControlModifier) << QRect(70, 115, 130, 26)
        << start << QPoint();
}

// A drag on the focused item moves or sizes it; the toolbar, the record and the
// mini toolbar follow, and the edit selects no text.
void TestItemEditing::drags() {
    QFETCH(QString, grip);
    QFETCH(QPoint, offset);
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(QRect, geometry);
    QFETCH(Place, expected);
    QFETCH(QPoint, late);
    storePlace("YQR", {210, 345, 70, 115});
    open();
    clickItem("YQR");
    auto* edit = qobject_cast<QLineEdit*>(control("YQR"));
    QVERIFY(edit);
    QCOMPARE(edit->palette().color(QPalette::Base), colorFromWindows(0x00FFFF));

    const QPoint at = grip == "corner" ? QPoint(edit->width() - 2, edit->height() - 2)
                      : grip == "left" ? QPoint(1, edit->height() / 2)
                                       : edit->rect().center();
    const QPoint global = edit->mapToGlobal(at);
    postMouse(edit, QEvent::MouseMove, global + offset, Qt::NoButton, Qt::LeftButton);
    postMouse(edit, QEvent::MouseButtonRelease, global + offset, Qt::LeftButton, Qt::NoButton);
    if (!late.isNull()) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), QPointF(at), QPointF(global), Qt::LeftButton,
                         Qt::LeftButton, keys);
        QApplication::sendEvent(edit, &down);
    }
    const QPoint first = at + late;
    QMouseEvent press(QEvent::MouseMove, QPointF(first), QPointF(first), QPointF(edit->mapToGlobal(first)),
                      Qt::NoButton, Qt::LeftButton, keys);
    watchdog.start();
    QApplication::sendEvent(edit, &press);
    watchdog.stop();
    QCoreApplication::removePostedEvents(edit); // what a drag that never started left

    const QPoint origin = part<QLabel>(*window, "imgMod")->pos();
    QCOMPARE(edit->geometry(), geometry.translated(origin));
    const TSaveMemo& item = record("YQR");
    QCOMPARE(QRect(item.x2, item.y2, item.Width, item.Height), geometry);
    QCOMPARE(placeOf(item), expected);
    QCOMPARE(part<QSpinBox>(*window, "edtItemLeft")->value(), geometry.x());
    QCOMPARE(part<QSpinBox>(*window, "edtItemTop")->value(), geometry.y());
    QCOMPARE(part<QSpinBox>(*window, "edtItemWidth")->value(), geometry.width());
    QCOMPARE(part<QSpinBox>(*window, "edtItemHeight")->value(), geometry.height());
    QCOMPARE(part<QSpinBox>(*window, "edtPX")->value(), expected.x1);
    QVERIFY(!edit->hasSelectedText());
    QCOMPARE(miniToolbarSide(*window, edit), QStringLiteral("above"));
}

// A print position typed into the box holds until the mouse passes over the
// item: the position then follows the item's scale again; the edge shows the
// sizing cursor.
void TestItemEditing::hoverRecomputesTypedPrintPosition() {
    storePlace("YQR", {100, 55, 100, 50});
    open();
    clickItem("YQR");
    type("edtPX", "120");
    QCOMPARE(record("YQR").x1, 120);

    QWidget* item = control("YQR");
    QTest::mouseMove(item, QPoint(item->width() - 1, item->height() - 1));
    QTRY_COMPARE(record("YQR").x1, 110);
    QCOMPARE(record("YQR").y1, 55);
    QCOMPARE(item->cursor().shape(), Qt::SizeFDiagCursor);
}

void TestItemEditing::nudges_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("start"); // left and top
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("left from 3 stays") << "lblItemLeft" << 3 << QPoint(3, 3);
    QTest::newRow("left from 12") << "lblItemLeft" << 12 << QPoint(7, 12);
    QTest::newRow("right") << "lblItemRight" << 12 << QPoint(17, 12);
    QTest::newRow("up from 3 stays") << "lblItemUp" << 3 << QPoint(3, 3);
    QTest::newRow("up from 12") << "lblItemUp" << 12 << QPoint(12, 7);
    QTest::newRow("down") << "lblItemDown" << 12 << QPoint(12, 17);
}

// Each nudge moves the focused item by 5 pixels, record and control, as the label's tooltip and its
// field's say.
void TestItemEditing::nudges() {
    QFETCH(QString, label);
    QFETCH(int, start);
    QFETCH(QPoint, expected);
    storePlace("YQR", {start, start, start, start});
    open();
    clickItem("YQR");
    auto* nudge = part<QLabel>(*window, label);
    QTest::mouseClick(nudge, Qt::LeftButton);
    const TSaveMemo& item = record("YQR");
    QCOMPARE(QPoint(item.x2, item.y2), expected);
    QCOMPARE(control("YQR")->pos(), part<QLabel>(*window, "imgMod")->pos() + expected);
    const int moved = (expected - QPoint(start, start)).manhattanLength();
    if (moved == 0)
        return;
    const QString step = QString::number(moved);
    QVERIFY2(nudge->toolTip().contains(QStringLiteral("移动 %1 像素").arg(step)),
             qPrintable(nudge->toolTip()));
    const bool across = label == "lblItemLeft" || label == "lblItemRight";
    const QString fieldTip = part<QWidget>(*window, across ? "edtItemLeft" : "edtItemTop")->toolTip();
    QVERIFY2(fieldTip.endsWith(QStringLiteral("每次移动 %1").arg(step)), qPrintable(fieldTip));
}

void TestItemEditing::pictureClick_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QPoint>("click"); // picture pixels

    QTest::newRow("not scrolled") << true << QPoint(0, 0) << QPoint(40, 25);
    // The toolbars keep the window wider than the picture: it scrolls down only.
    QTest::newRow("scrolled") << true << QPoint(0, 60) << QPoint(300, 200);
    QTest::newRow("nothing selected") << false << QPoint(0, 0) << QPoint(40, 25);
}

// A click on the picture moves the selected item's top-left corner there; the
// mini toolbar sits beside the item, scrolled or not.
void TestItemEditing::pictureClick() {
    QFETCH(bool, selected);
    QFETCH(QPoint, scroll);
    QFETCH(QPoint, click);
    open();
    if (!scroll.isNull()) {
        window->resize(640, 480);
        auto* box = part<ItemScrollBox>(*window, "MScrollBox");
        QTRY_VERIFY(box->verticalScrollBar()->maximum() >= scroll.y());
        box->verticalScrollBar()->setValue(scroll.y());
        QCOMPARE(box->widget()->pos(), -scroll);
    }
    QWidget* item = control("YQR");
    if (selected) {
        clickItem("YQR");
        QCOMPARE(miniToolbarSide(*window, item), QStringLiteral("above"));
    }
    const auto before = snapshot(*window);
    const QRect geometry = item->geometry();

    auto* picture = part<QLabel>(*window, "imgMod");
    QTest::mouseMove(picture, click + QPoint(1, 1)); // the mouse may already be at the point
    QTest::mouseMove(picture, click);
    QTRY_COMPARE(picture->toolTip(), QStringLiteral("坐标X:%1 坐标Y:%2").arg(click.x()).arg(click.y()));
    QTest::mouseClick(picture, Qt::LeftButton, {}, click);
    if (selected) {
        QCOMPARE(QPoint(record("YQR").x2, record("YQR").y2), click);
        QCOMPARE(item->pos(), picture->pos() + click);
        QCOMPARE(item->size(), geometry.size());
        // The mini toolbar went along.
        const QString side = miniToolbarSide(*window, item);
        QVERIFY2(side == "above" || side == "below", qPrintable(side));
    } else {
        QVERIFY(snapshot(*window) == before);
        QCOMPARE(item->geometry(), geometry);
    }
}

void TestItemEditing::fontAndStyle_data() {
    QTest::addColumn<QString>("change"); // the mini toolbar's control
    QTest::addColumn<QString>("font");   // the item's stored font

    QTest::newRow("bold") << "btnBold"
                          << "宋体";
    QTest::newRow("italic") << "btnXie"
                            << "宋体";
    QTest::newRow("underline") << "btnXHX"
                               << "宋体";
    QTest::newRow("font") << "btnFont"
                          << "宋体";
    QTest::newRow("size") << "btnFontSize"
                          << "宋体";
    QTest::newRow("bold, a font this computer lacks") << "btnBold"
                                                      << "方正舒体";
}

// The mini toolbar's changes reach the record and the control; both font lists
// show the item's own font, and a change of style keeps it.
void TestItemEditing::fontAndStyle() {
    QFETCH(QString, change);
    QFETCH(QString, font);
    execSql(QStringLiteral("update ModItems set FontName='%1' where TabID=1 and Note='YQR'").arg(font));
    open();
    clickItem("YQR");
    const TSaveMemo before = record("YQR");
    QCOMPARE(before.FontName, font);
    QCOMPARE(part<QComboBox>(*window, "btnFont")->currentText(), font);
    QCOMPARE(part<QComboBox>(*window, "edtFont")->currentText(), font);
    QWidget* item = control("YQR");
    TSaveMemo expected = before;
    if (change.startsWith("btnFont")) {
        auto* combo = part<QComboBox>(*window, change);
        if (combo->count() < 2)
            QSKIP("fewer than two font families installed");
        // Picking an entry takes the focus from the item first.
        combo->setFocus();
        QVERIFY(combo->hasFocus());
        const QString chosen =
            change == "btnFont" ? combo->itemText(combo->currentIndex() == 0 ? 1 : 0) : QStringLiteral("20");
        combo->setCurrentIndex(combo->findText(chosen));
        if (change == "btnFont") {
            expected.FontName = chosen;
            QCOMPARE(item->font().family(), chosen);
        } else {
            expected.FontSize = 20;
            QCOMPARE(item->font().pointSize(), 20);
        }
    } else {
        auto* button = part<QToolButton>(*window, change);
        QVERIFY(!button->autoRaise());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->autoRaise()); // flat while the style is on
        const QFont shown = item->font();
        QCOMPARE(shown.family(), font);
        if (change == "btnBold") {
            expected.FontBold = true;
            QVERIFY(shown.bold());
        } else if (change == "btnXie") {
            expected.FontItalic = true;
            QVERIFY(shown.italic());
        } else {
            expected.FontUnderLine = true;
            QVERIFY(shown.underline());
        }
    }
    QVERIFY(record("YQR") == expected);
}

// The copyright item cannot be hidden: selecting it clears and disables "隐藏",
// and ticking the box stores it shown.
void TestItemEditing::copyRightCannotBeHidden() {
    open(); // QTCopyRight is hidden: the first click gives it a control, the second selects it
    clickNode("版权信息");
    clickNode("版权信息");
    QCOMPARE(part<QLabel>(*window, "lblName")->text(), QStringLiteral("版权信息"));
    auto* hidden = part<QCheckBox>(*window, "chkVisible");
    QVERIFY(!hidden->isChecked());
    QVERIFY(!hidden->isEnabled());
    QVERIFY(record("QTCopyRight").Hidden); // selecting writes nothing
    hidden->setChecked(true);
    QVERIFY(!hidden->isChecked());
    QVERIFY(!record("QTCopyRight").Hidden);
}

void TestItemEditing::markersLockHiddenAndKeepMiniToolbar_data() {
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("itemFirst"); // an item selected before the marker

    QTest::newRow("receiver, mini toolbar not yet shown") << "QTXZSJR"
                                                          << "收件人标记" << false;
    QTest::newRow("receiver after an item") << "QTXZSJR"
                                            << "收件人标记" << true;
    QTest::newRow("sender after an item") << "QTXZFJR"
                                          << "发件人标记" << true;
}

// A marker clears and disables "隐藏" and leaves the mini toolbar where it was.
void TestItemEditing::markersLockHiddenAndKeepMiniToolbar() {
    QFETCH(QString, note);
    QFETCH(QString, text);
    QFETCH(bool, itemFirst);
    execSql(
        QStringLiteral("insert into ModItems (TabID, Note, Text, iContrlType, iType, x1, y1, x2, y2, Width, "
                       "Height, hidden, FontName, FontSize, FontBold, FontItalic, FontUnderLine) values "
                       "(1, '%1', '%2', 5, 0, 900, 900, 300, 300, 96, 40, 0, '宋体', 12, 0, 0, 0)")
            .arg(note, text));
    open();
    auto* mini = part<QFrame>(*window, "pMinTool");
    auto* hidden = part<QCheckBox>(*window, "chkVisible");
    if (itemFirst) {
        clickItem("YQR");
        hidden->setFocus();
        QTest::keyClick(hidden, Qt::Key_Space); // "隐藏" ticked for YQR
        QVERIFY(record("YQR").Hidden);
    }
    const QPoint miniAt = mini->pos();
    clickNode(text);
    QCOMPARE(part<QLabel>(*window, "lblName")->text(), text);
    QVERIFY(!hidden->isChecked());
    QVERIFY(!hidden->isEnabled());
    QCOMPARE(mini->isVisible(), itemFirst);
    QCOMPARE(mini->pos(), miniAt);
    auto* shape = qobject_cast<ShapeControl*>(control(note));
    QVERIFY(shape);
    QCOMPARE(shape->brushColor, colorFromWindows(0x00FFFF));
}

void TestItemEditing::f1ShowsHiddenItem_data() {
    QTest::addColumn<bool>("selected");

    QTest::newRow("hidden item selected") << true;
    QTest::newRow("nothing selected") << false;
}

// F1 clears "隐藏" for the selected item, which shows it; with nothing selected
// it does nothing.
void TestItemEditing::f1ShowsHiddenItem() {
    QFETCH(bool, selected);
    open();
    auto* hidden = part<QCheckBox>(*window, "chkVisible");
    if (selected) {
        // QT4 is hidden: the first click gives it a control, the second selects it.
        clickNode("其他4");
        clickNode("其他4");
        QVERIFY(hidden->isChecked());
        QVERIFY(control("QT4")->isHidden());
    } else {
        hidden->setChecked(true);
    }
    const auto before = snapshot(*window);
    QTest::keyClick(part<QTreeWidget>(*window, "itemList"), Qt::Key_F1);
    if (selected) {
        QVERIFY(!hidden->isChecked());
        QVERIFY(!record("QT4").Hidden);
        QVERIFY(control("QT4")->isVisible());
    } else {
        QVERIFY(hidden->isChecked());
        QVERIFY(snapshot(*window) == before);
    }
}

// An item added from the library gets its record at once: selected, it is edited,
// and no change reaches the record of the item selected before, or any other.
void TestItemEditing::anAddedItemIsEditedAtOnce() {
    open();
    clickItem("YQR");
    clickNode("其他2"); // adds the missing library items with their records
    clickNode("其他2"); // selects QT2
    QCOMPARE(part<QLabel>(*window, "lblName")->text(), QStringLiteral("其他2"));
    QVERIFY(window->designSurface()->IndexOfItem("QT2") >= 0);
    QWidget* yqr = control("YQR");
    QCOMPARE(yqr->palette().color(QPalette::Base), colorFromWindows(DesignerItemBackColor));
    const std::vector<TSaveMemo> before = snapshot(*window);
    const int qt2 = window->designSurface()->IndexOfItem("QT2");
    const int y2 = record("QT2").y2;
    const QRect yqrGeometry = yqr->geometry();

    type("edtItemWidth", "77");
    part<QCheckBox>(*window, "chkVisible")->setChecked(false);
    QTest::mouseClick(part<QLabel>(*window, "lblItemDown"), Qt::LeftButton);

    QCOMPARE(record("QT2").Width, 77);
    QCOMPARE(record("QT2").y2, y2 + 5);
    QVERIFY(!record("QT2").Hidden);
    const std::vector<TSaveMemo> after = snapshot(*window);
    for (std::size_t i = 0; i < after.size(); ++i)
        QVERIFY2(int(i) == qt2 || after[i] == before[i], qPrintable(after[i].Note));
    QCOMPARE(yqr->geometry(), yqrGeometry);
    QVERIFY(control("QT2")->isVisible());
    QCOMPARE(control("QT2")->width(), 77);
}

void TestItemEditing::placingFromTheLibrary_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QPoint>("print"); // placed at (200, 150) of the picture
    QTest::addColumn<QSize>("size");   // the box's, empty: as large as its text

    // 240 × 170 mm shown by 768 × 544 pixels, printed at zoom 6 from 96 dpi: 0.0842622 mm a unit.
    QTest::newRow("an item the card lacks, at the card's scale") << "其他3"
                                                                 << "QT3" << QPoint(742, 556) << QSize();
    // Its own scale: x1 by y1/y2 = 1471/390, then y1 by the new x1/x2 (565.5 to the even 566).
    QTest::newRow("a hidden item, at its own scale") << "其他4"
                                                     << "QT4" << QPoint(754, 566) << QSize(220, 24);
    QTest::newRow("an item on the card, at its own scale") << "受邀人"
                                                           << "YQR" << QPoint(781, 586) << QSize(130, 26);
    // 939/247 print units a pixel: 1.5 mm from the card's scale across, 1.2 mm down.
    QTest::newRow("the groom, whose scale is not the card's") << "新郎"
                                                              << "XL" << QPoint(760, 570) << QSize(96, 26);
}

// With a library item chosen in the tree, one click on the picture puts it there:
// shown, its corner at the click, and selected. An item the template has prints by
// its own scale, as a click on the picture moves it, and keeps its box; a new one
// prints where the picture shows it, in a box as large as its text. The tree marks
// the items the card shows.
void TestItemEditing::placingFromTheLibrary() {
    QFETCH(QString, node);
    QFETCH(QString, note);
    QFETCH(QPoint, print);
    QFETCH(QSize, size);
    open();
    auto* tree = part<QTreeWidget>(*window, "itemList");
    const auto placedMark = [tree](const QString& text) {
        const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return !found.isEmpty() && found.front()->data(0, TfrmModDesign::PlacedRole).toBool() &&
               found.front()->font(0).bold();
    };
    QCOMPARE(placedMark(node), note == "YQR" || note == "XL");
    QVERIFY(placedMark("酒店名称"));

    clickNode(node);
    auto* picture = part<QLabel>(*window, "imgMod");
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(200, 150));

    const TSaveMemo& placed = record(note);
    QCOMPARE(QPoint(placed.x2, placed.y2), QPoint(200, 150));
    QCOMPARE(QPoint(placed.x1, placed.y1), print);
    QVERIFY(!placed.Hidden);
    QWidget* placedControl = control(note);
    QVERIFY(placedControl->isVisible());
    QCOMPARE(placedControl->geometry(),
             QRect(picture->pos() + QPoint(200, 150), QSize(placed.Width, placed.Height)));
    if (size.isEmpty()) {
        // The text shows whole, with no more than a small margin: the box covers no blank beside it.
        const QFontMetrics metrics(placedControl->font());
        QCOMPARE(placedControl->font().pointSize(), placed.FontSize);
        const int text = metrics.horizontalAdvance(placed.Text);
        QVERIFY2(placed.Width > text && placed.Width <= text + 12, qPrintable(QString::number(placed.Width)));
        QVERIFY2(placed.Height >= metrics.height() && placed.Height <= metrics.height() + 6,
                 qPrintable(QString::number(placed.Height)));
    } else {
        QCOMPARE(QSize(placed.Width, placed.Height), size);
    }
    QCOMPARE(part<QLabel>(*window, "lblName")->text(), node);
    QVERIFY(!part<QCheckBox>(*window, "chkVisible")->isChecked());
    QVERIFY(placedMark(node));
    QVERIFY(!window->saveUpToDate());

    // The next click moves the selected item, as a click on the picture does.
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(300, 200));
    QCOMPARE(QPoint(record(note).x2, record(note).y2), QPoint(300, 200));
    // The arrow keys go on from there.
    QTest::keyClick(picture, Qt::Key_Right);
    QCOMPARE(record(note).x2, 301);
}

enum class ClickOn { BlankBesideIt, ItsBox, AnotherItemsBox, ItsBoxAfterEscape };

void TestItemEditing::aWaitingItemGoesWhereClicked_data() {
    QTest::addColumn<ClickOn>("on");
    QTest::newRow("the short blank beside the item placed before") << ClickOn::BlankBesideIt;
    QTest::newRow("the box of the item placed before") << ClickOn::ItsBox;
    QTest::newRow("the box of an item of the template") << ClickOn::AnotherItemsBox;
    QTest::newRow("the box of the item placed before, after Esc") << ClickOn::ItsBoxAfterEscape;
}

// Items placed one after the other on a line of blanks: a new item's box is no wider
// than its text, and while the next item waits, a click puts it where it falls, also
// on another item's box, which stays as it was. Esc gives the waiting item up: the
// click then selects the box under it.
void TestItemEditing::aWaitingItemGoesWhereClicked() {
    QFETCH(ClickOn, on);
    open();
    auto* picture = part<QLabel>(*window, "imgMod");
    clickNode("其他3");
    clickThroughWindow(picture, QPoint(200, 150));
    const QRect first = control("QT3")->geometry();
    QCOMPARE(first.topLeft(), picture->pos() + QPoint(200, 150));
    QVERIFY2(first.width() < 60, qPrintable(QString::number(first.width())));
    const QRect yqr = control("YQR")->geometry();

    clickNode("其他2");
    const auto before = snapshot(*window);
    if (on == ClickOn::ItsBoxAfterEscape) {
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QCOMPARE(part<QLabel>(*window, "psHint")->text(), TfrmModDesign::ReadyText);
    }
    const QPoint at = on == ClickOn::BlankBesideIt     ? QPoint(first.right() + 4, first.center().y())
                      : on == ClickOn::AnotherItemsBox ? yqr.center()
                                                       : first.center();
    clickThroughWindow(picture, at - picture->pos());

    if (on == ClickOn::ItsBoxAfterEscape) {
        QCOMPARE(part<QLabel>(*window, "lblName")->text(), QStringLiteral("其他3"));
        QVERIFY(record("QT2").Hidden);
        QVERIFY(snapshot(*window) == before);
        return;
    }
    QCOMPARE(QPoint(record("QT2").x2, record("QT2").y2), at - picture->pos());
    QVERIFY(!record("QT2").Hidden);
    QCOMPARE(control("QT2")->pos(), at);
    QCOMPARE(part<QLabel>(*window, "lblName")->text(), QStringLiteral("其他2"));
    // The box under the click is neither moved nor selected.
    QCOMPARE(control("QT3")->geometry(), first);
    QCOMPARE(control("YQR")->geometry(), yqr);
    QCOMPARE(control("QT3")->palette().color(QPalette::Base), colorFromWindows(DesignerItemBackColor));
    QCOMPARE(control("YQR")->palette().color(QPalette::Base), colorFromWindows(DesignerItemBackColor));
    // Placed, the boxes take clicks again: one selects the box under it.
    clickThroughWindow(picture, yqr.topLeft() + QPoint(3, 3) - picture->pos());
    QCOMPARE(part<QLabel>(*window, "lblName")->text(), QStringLiteral("受邀人"));
    QCOMPARE(control("YQR")->geometry(), yqr);
}

void TestItemEditing::miniToolbarHidesNothing_data() {
    QTest::addColumn<QPoint>("item"); // YQR's corner on the picture, 130 × 26
    QTest::addColumn<int>("scroll");  // scrolled down before (or, negative, after) the item is selected
    QTest::addColumn<QString>("side");

    QTest::newRow("room above") << QPoint(70, 115) << 0 << "above";
    QTest::newRow("at the picture's top") << QPoint(70, 3) << 0 << "below";
    QTest::newRow("at the picture's right edge") << QPoint(700, 115) << 0 << "above";
    QTest::newRow("at the top of the view, scrolled") << QPoint(70, 130) << 120 << "below";
    QTest::newRow("room above in view, scrolled") << QPoint(70, 300) << 120 << "above";
    QTest::newRow("scrolled after it was selected") << QPoint(70, 130) << -120 << "below";
}

// The mini toolbar sits next to the selected item, above it when the view has room
// there, else below; never over the item, and within the picture in view.
void TestItemEditing::miniToolbarHidesNothing() {
    QFETCH(QPoint, item);
    QFETCH(int, scroll);
    QFETCH(QString, side);
    storePlace("YQR", {item.x() * 3, item.y() * 3, item.x(), item.y()});
    open();
    auto* box = part<ItemScrollBox>(*window, "MScrollBox");
    const auto scrollDown = [&](int by) {
        window->resize(900, 480);
        QTRY_VERIFY(box->verticalScrollBar()->maximum() >= by);
        box->verticalScrollBar()->setValue(by);
        QCOMPARE(box->widget()->pos().y(), -by);
    };
    if (scroll > 0)
        scrollDown(scroll);
    clickItem("YQR");
    if (scroll < 0) {
        QCOMPARE(miniToolbarSide(*window, control("YQR")), QStringLiteral("above"));
        scrollDown(-scroll);
    }
    QCOMPARE(miniToolbarSide(*window, control("YQR")), side);
}

enum class Change { Move, Size, Font, Hide, Title, CardWidth };

void TestItemEditing::undoAndRedo_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QKeySequence>("redo");
    QTest::newRow("a move") << Change::Move << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("a size") << Change::Size << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("a font") << Change::Font << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("a hide") << Change::Hide << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("the template's name") << Change::Title << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("the card's width") << Change::CardWidth << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
}

// Ctrl+Z takes a change back, records, control and boxes alike, down to the save
// point, where closing asks nothing; Ctrl+Y and Ctrl+Shift+Z make it again.
void TestItemEditing::undoAndRedo() {
    QFETCH(Change, change);
    QFETCH(QKeySequence, redo);
    open();
    clickItem("YQR");
    QWidget* yqr = control("YQR");
    auto* name = part<QLineEdit>(*window, "edtModName");
    auto* width = part<QSpinBox>(*window, "edtWidth");
    const auto state = [&] {
        return std::make_tuple(snapshot(*window), yqr->geometry(), yqr->isVisible(), yqr->font().pointSize(),
                               name->text(), width->value());
    };
    const auto before = state();
    QVERIFY(window->saveUpToDate());
    // Keys as a user types them, the window handling each before the next.
    const auto typeKeys = [](QWidget* box, const char* keys) {
        for (const char* key = keys; *key; ++key) {
            QTest::keyClick(box, *key);
            QTest::qWait(0);
        }
    };

    switch (change) {
    case Change::Move: {
        // A drag by the mouse is one step.
        const QPoint grip = yqr->rect().center();
        QTest::mousePress(yqr, Qt::LeftButton, {}, grip);
        QTimer::singleShot(0, [yqr, grip] {
            QTest::mouseMove(yqr, grip + QPoint(30, 20));
            QTest::mouseRelease(yqr, Qt::LeftButton, {}, grip + QPoint(30, 20));
        });
        QTest::mouseMove(yqr, grip + QPoint(1, 1));
        break;
    }
    case Change::Size:
        type("edtItemWidth", "");
        typeKeys(part<QSpinBox>(*window, "edtItemWidth"), "177"); // three keys, one step
        break;
    case Change::Font: {
        auto* size = part<QComboBox>(*window, "btnFontSize");
        size->setFocus();
        size->setCurrentIndex(size->findText("36"));
        break;
    }
    case Change::Hide:
        part<QLabel>(*window, "imgMod")->setFocus();
        QTest::keyClick(part<QLabel>(*window, "imgMod"), Qt::Key_Delete);
        break;
    case Change::Title:
        name->setFocus();
        typeKeys(name, "New");
        break;
    case Change::CardWidth:
        width->setFocus();
        QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
        typeKeys(width, "250");
        break;
    }
    QTest::qWait(0);
    const auto after = state();
    QVERIFY(after != before);
    QVERIFY(!window->saveUpToDate());

    // From a box the focus is in, as from anywhere in the window.
    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(state() == before);
    QVERIFY(window->saveUpToDate());
    QTest::keySequence(window.get(), redo);
    QVERIFY(state() == after);
    QVERIFY(!window->saveUpToDate());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(state() == before);

    // Undone back to the save point, closing asks nothing and stores nothing.
    dialogs->shown.clear();
    window->close();
    QVERIFY(dialogs->shown.isEmpty());
}

void TestItemEditing::undoKeysInABox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("tab"); // Tab to the next box before the keys
    QTest::addColumn<QKeySequence>("redo");

    QTest::newRow("left, Tab, keys in the next box") << "edtItemLeft"
                                                     << "250" << true << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("left, keys in the same box")
        << "edtItemLeft"
        << "250" << false << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("print X, Tab") << "edtPX"
                                  << "999" << true << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("card width, Tab") << "edtWidth"
                                     << "250" << true << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("template name, keys in the same box")
        << "edtModName"
        << "New" << false << QKeySequence(Qt::CTRL | Qt::Key_Y);
}

// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z pressed in a box that has the focus undo and redo
// the designer's last step, also in a box with nothing typed (after Tab): record,
// control and boxes alike.
void TestItemEditing::undoKeysInABox() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, tab);
    QFETCH(QKeySequence, redo);
    open();
    clickItem("YQR");
    auto* typedIn = part<QWidget>(*window, box);
    const auto state = [&] {
        QStringList texts;
        for (const char* name : {"edtItemLeft", "edtPX", "edtWidth"})
            texts << part<QSpinBox>(*window, name)->text();
        texts << part<QLineEdit>(*window, "edtModName")->text();
        return std::make_tuple(snapshot(*window), control("YQR")->geometry(), texts);
    };
    const auto before = state();

    typedIn->setFocus();
    QTest::keyClick(typedIn, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typedIn, typed);
    if (tab)
        QTest::keyClick(typedIn, Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus == typedIn, !tab);
    QVERIFY(qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QLineEdit*>(focus));
    const auto after = state();
    QVERIFY(after != before);

    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(state() == before);
    QVERIFY(window->saveUpToDate());
    QTest::keySequence(focus, redo);
    QVERIFY(state() == after);
    QVERIFY(!window->saveUpToDate());
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(state() == before);
    QCOMPARE(QApplication::focusWidget(), focus);
}

QTEST_MAIN(TestItemEditing)
#include "test_itemediting.moc"

void TestItemEditing::returnInABoxPressesNoButton_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("left") << "edtItemLeft";
    QTest::newRow("width") << "edtItemWidth";
    QTest::newRow("print X") << "edtPX";
}

// Return ends the typing: it neither opens the picture chooser, nor saves, nor closes the window.
void TestItemEditing::returnInABoxPressesNoButton() {
    QFETCH(QString, box);
    open();
    clickItem("YQR");
    const std::vector<TSaveMemo> before = snapshot(*window);
    type(box, QStringLiteral("123"));
    QTest::keyClick(part<QSpinBox>(*window, box), Qt::Key_Return);
    QTest::keyClick(part<QSpinBox>(*window, box), Qt::Key_Enter);
    QVERIFY(window->isVisible());
    QCOMPARE(part<QSpinBox>(*window, box)->value(), 123);
    QVERIFY(snapshot(*window) != before);
    for (const QPushButton* button : window->findChildren<QPushButton*>())
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
    // cleanup() finds no dialog shown.
}

// After a click on the picture, the arrow keys move the selected item a pixel (Shift: five) and
// Delete hides it as "隐藏" does; the item's print position follows as with the boxes.
void TestItemEditing::keysOnThePicture() {
    storePlace("YQR", {100, 100, 100, 100});
    open();
    clickItem("YQR");
    auto* picture = part<QLabel>(*window, "imgMod");
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(40, 25));
    QVERIFY(picture->hasFocus());
    QCOMPARE(placeOf(record("YQR")), (Place{40, 25, 40, 25}));

    QTest::keyClick(picture, Qt::Key_Right);
    QTest::keyClick(picture, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(picture, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(picture, Qt::Key_Up);
    QCOMPARE(placeOf(record("YQR")), (Place{36, 29, 36, 29}));
    QCOMPARE(control("YQR")->pos(), picture->pos() + QPoint(36, 29));
    // Never past the picture's corner.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(picture, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(record("YQR").x2, 1);

    QVERIFY(!record("YQR").Hidden);
    QTest::keyClick(picture, Qt::Key_Delete);
    QVERIFY(record("YQR").Hidden);
    QVERIFY(part<QCheckBox>(*window, "chkVisible")->isChecked());
    QVERIFY(!control("YQR")->isVisible());
}
