// The scroll box that owns item controls, and the uniform access to control kinds.
#include "Controls.h"
#include "ItemScrollBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <memory>

// Each slot builds its own controls, so no state passes from one to the next. The slots ending in
// _data fill a table, and Qt Test runs the slot of the same name once for each row. The scroll box
// slots go through adoption, lookup by name and the generation counter; the others call free
// functions that treat different widget classes alike. Controls handed to adopt() belong to the
// box, while those from createItemControl() are held by unique_ptr.
class TestControls : public QObject {
    Q_OBJECT
private slots:
    void scrollBoxOwnsInOrder();
    void scrollBoxFindsRenamedControls();
    void scrollBoxCountsChanges_data();
    void scrollBoxCountsChanges();
    void controlTexts();
    void controlColors_data();
    void controlColors();
    void factoryMakesEachStoredKind();
    void selectComboItem();
};

void TestControls::scrollBoxOwnsInOrder() {
    ItemScrollBox box;
    // Being a named child of the canvas is not enough: the label must stay out of components() and
    // findComponent(), which know adopted controls only.
    auto* picture = new QLabel(box.canvas()); // shown on the canvas, not owned
    picture->setObjectName("imgMod");
    QStringList names;
    for (const char* name : {"YQR", "XL", "XN"}) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        box.adopt(edit);
    }
    for (QWidget* control : box.components())
        names << control->objectName();
    QCOMPARE(names, QStringList({"YQR", "XL", "XN"}));
    QCOMPARE(box.findComponent("yqr"), box.components().first()); // names ignore letter case
    QVERIFY(!box.findComponent("imgMod"));
    // The control is deleted behind the box's back, so the box has to notice and drop it by
    // itself: three controls become two, with no dangling pointer left.
    delete box.findComponent("XL");
    QCOMPARE(box.componentCount(), 2);
    QCOMPARE(box.components().at(0)->parentWidget(), box.canvas());
}

// Names are found through an index; it follows renames and deletions, and among
// names equal but for letter case the first adopted control is the one found.
void TestControls::scrollBoxFindsRenamedControls() {
    ItemScrollBox box;
    auto* first = new QLineEdit;
    box.adopt(first);
    first->setObjectName("YQR"); // named after adoption, as the main window does
    auto* second = new QLineEdit;
    second->setObjectName("yqr");
    box.adopt(second);
    QCOMPARE(box.findComponent("Yqr"), first);
    QVERIFY(!box.findComponent(""));

    first->setObjectName("XL");
    // With the first control now called XL, "yqr" is the only match left, so the lookup must move
    // on to the second control.
    QCOMPARE(box.findComponent("YQR"), second);
    QCOMPARE(box.findComponent("xl"), first);
    first->setObjectName("YQR"); // back: adoption order counts, not the order of naming
    QCOMPARE(box.findComponent("yqr"), first);
    QVERIFY(!box.findComponent("XL"));
    // Deleting the preferred match has to uncover the second control again, not leave the name
    // unknown or pointing at freed memory.
    delete first;
    QCOMPARE(box.findComponent("YQR"), second);
    delete second;
    QVERIFY(!box.findComponent("YQR"));
    QCOMPARE(box.componentCount(), 0);
}

// What was worked out from the controls holds while the box's generation stays.
void TestControls::scrollBoxCountsChanges_data() {
    QTest::addColumn<QString>("change");
    // True where the change must alter the generation. Typed text must not, so nothing worked out
    // from the generation may depend on the texts.
    QTest::addColumn<bool>("counts");
    QTest::newRow("text typed") << "text" << false;
    QTest::newRow("combo box text set") << "combo" << false;
    QTest::newRow("hidden") << "hide" << true;
    QTest::newRow("tag set") << "tag" << true;
    QTest::newRow("renamed") << "rename" << true;
    QTest::newRow("destroyed") << "destroy" << true;
    QTest::newRow("another adopted") << "adopt" << true;
}

void TestControls::scrollBoxCountsChanges() {
    QFETCH(QString, change);
    QFETCH(bool, counts);
    ItemScrollBox box;
    auto* edit = new QLineEdit;
    edit->setObjectName("XL");
    box.adopt(edit);
    auto* combo = new QComboBox;
    combo->setEditable(true);
    box.adopt(combo);
    // Read after both adoptions, because adopting a control changes the generation too.
    const quint64 before = box.generation();
    if (change == "text")
        edit->setText("王小明");
    else if (change == "combo")
        combo->setEditText("张三先生");
    else if (change == "hide")
        edit->hide();
    else if (change == "tag")
        setControlTag(edit, 99);
    else if (change == "rename")
        edit->setObjectName("XN");
    else if (change == "destroy")
        delete edit;
    else if (change == "adopt")
        box.adopt(new QLineEdit);
    // Tests for a difference, not for a step of one, so a single change may raise the counter more
    // than once.
    QCOMPARE(box.generation() != before, counts);
}

void TestControls::controlTexts() {
    QLineEdit edit;
    QPlainTextEdit memo;
    QComboBox combo;
    // A combo box that is not editable could not take "12", which is not in its empty list.
    combo.setEditable(true);
    QSpinBox spin;
    spin.setRange(-100, 100);
    QCheckBox check;
    // The text must be a number within the spin box's range, or that control could not give it
    // back. The list type is spelled out because pointers to different classes do not deduce to
    // one.
    for (QWidget* control : std::initializer_list<QWidget*>{&edit, &memo, &combo, &spin, &check}) {
        setControlText(control, "12");
        QCOMPARE(controlText(control), QString("12"));
        QCOMPARE(controlTag(control), 0);
        setControlTag(control, 99);
        QCOMPARE(controlTag(control), 99);
    }
    QCOMPARE(controlKind(&edit), ControlKind::Edit);
    QCOMPARE(controlKind(&memo), ControlKind::Memo);
    QCOMPARE(controlKind(&combo), ControlKind::Combo);
    QCOMPARE(controlKind(&spin), ControlKind::SpinEdit);
    QCOMPARE(controlKind(&check), ControlKind::CheckBox);
    ShapeControl shape;
    QCOMPARE(controlKind(&shape), ControlKind::Shape);
    // Windows keeps colours as 0xBBGGRR, with red in the lowest byte: 0xF3B1A0 gives red A0 = 160,
    // green B1 = 177 and blue F3 = 243.
    QCOMPARE(colorFromWindows(0xF3B1A0), QColor(160, 177, 243));
}

// The colours of a control, set in one change or one role group at a time, on
// controls that start alike and on controls that do not.
void TestControls::controlColors_data() {
    QTest::addColumn<QString>("before"); // what happened to the second control before
    QTest::newRow("alike") << "";
    QTest::newRow("text already blue, set") << "blue text";
    QTest::newRow("text red") << "red text";
    QTest::newRow("background grey") << "grey background";
    QTest::newRow("another kind") << "kind";
    QTest::newRow("a colour of its own, as inherited") << "own highlight";
}

void TestControls::controlColors() {
    QFETCH(QString, before);
    QWidget canvas;
    // The canvas is the parent as well, but locals go in reverse order: both pointers delete their
    // controls first, and each leaves its parent's child list, so nothing is deleted twice.
    std::unique_ptr<QWidget> first(createItemControl(ControlKind::Edit, &canvas));
    std::unique_ptr<QWidget> second(
        createItemControl(before == "kind" ? ControlKind::Combo : ControlKind::Edit, &canvas));
    if (before == "blue text")
        setControlFontColor(second.get(), Qt::blue);
    else if (before == "red text")
        setControlFontColor(second.get(), Qt::red);
    else if (before == "grey background")
        setControlBackground(second.get(), Qt::gray);
    // Taken before any colours are set, to compare with after the canvas has changed its palette.
    const QColor highlight = second->palette().color(QPalette::Highlight);
    if (before == "own highlight") {
        QPalette own = second->palette(); // the same colours, one of them its own
        // Setting a brush, even to the value it has, marks the role as the palette's own, so it no
        // longer follows the parent. The mark is kept per colour group, hence all three.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            own.setBrush(group, QPalette::Highlight, own.brush(group, QPalette::Highlight));
        second->setPalette(own);
    }
    for (QWidget* control : {first.get(), second.get()}) {
        // Widget classes paint with different palette roles, so the background goes to three roles
        // and the text to three others, whatever the kind of control.
        setControlColors(control, Qt::white, Qt::blue);
        QVERIFY(control->autoFillBackground());
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
            QCOMPARE(control->palette().color(role), QColor(Qt::white));
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            QCOMPARE(control->palette().color(role), QColor(Qt::blue));
    }
    // The colours are the control's own: they stay when the canvas changes its palette.
    QPalette canvasPalette = canvas.palette();
    // Each colour differs from the ones set above, so a role that wrongly follows the canvas shows
    // up at once.
    canvasPalette.setColor(QPalette::Text, Qt::green);
    canvasPalette.setColor(QPalette::Base, Qt::black);
    canvasPalette.setColor(QPalette::Highlight, Qt::magenta);
    canvas.setPalette(canvasPalette);
    for (QWidget* control : {first.get(), second.get()}) {
        QCOMPARE(control->palette().color(QPalette::Text), QColor(Qt::blue));
        QCOMPARE(control->palette().color(QPalette::Base), QColor(Qt::white));
    }
    QCOMPARE(first->palette().color(QPalette::Highlight), QColor(Qt::magenta)); // inherited
    // Setting the text and background colours must not pin other roles: the highlight turns
    // magenta with the canvas, except where the control had marked it as its own.
    QCOMPARE(second->palette().color(QPalette::Highlight),
             before == "own highlight" ? highlight : QColor(Qt::magenta));
    // Changing the background alone must keep the blue text, and must not reach the first control,
    // although both were given the same colours.
    setControlBackground(second.get(), Qt::yellow);
    QCOMPARE(second->palette().color(QPalette::Base), QColor(Qt::yellow));
    QCOMPARE(second->palette().color(QPalette::Text), QColor(Qt::blue));
    QCOMPARE(first->palette().color(QPalette::Base), QColor(Qt::white));
}

// Every stored control type gives its kind of control, as the windows need them;
// numbers outside give none.
void TestControls::factoryMakesEachStoredKind() {
    for (int type = 0; type <= 5; ++type) {
        const std::optional<ControlKind> kind = itemControlKind(type);
        // Checked first, since the optional is dereferenced in the next step.
        QVERIFY(kind);
        std::unique_ptr<QWidget> control(createItemControl(*kind));
        QVERIFY(control);
        QCOMPARE(controlKind(control.get()), *kind);
    }
    QVERIFY(!itemControlKind(-1));
    QVERIFY(!itemControlKind(6));
    std::unique_ptr<QWidget> combo(createItemControl(ControlKind::Combo));
    QVERIFY(static_cast<QComboBox*>(combo.get())->isEditable());
    std::unique_ptr<QWidget> check(createItemControl(ControlKind::CheckBox));
    QVERIFY(static_cast<QCheckBox*>(check.get())->isChecked());
    std::unique_ptr<QWidget> spin(createItemControl(ControlKind::SpinEdit));
    // Far outside a plain QSpinBox's range of 0 to 99, which would clamp it; the factory has to
    // widen the range for stored numbers to survive.
    setControlText(spin.get(), "-2000000000");
    QCOMPARE(controlText(spin.get()), QString("-2000000000"));
}

void TestControls::selectComboItem() {
    QComboBox combo;
    combo.addItems({"a", "b", "b", "c"});
    // Starts on the last item, so a failed search that cleared or reset the selection would be
    // seen.
    combo.setCurrentIndex(3);
    SelectComboItem(&combo, "x");
    QCOMPARE(combo.currentIndex(), 3);
    // Matching is by letter case, unlike the names in the scroll box: "B" finds nothing and the
    // selection stays at 3.
    SelectComboItem(&combo, "B");
    QCOMPARE(combo.currentIndex(), 3);
    SelectComboItem(&combo, "b");
    // Of the two equal items at 1 and 2, the first is selected.
    QCOMPARE(combo.currentIndex(), 1);
}

// Supplies main() with the application object, which Qt requires before any widget is created.
QTEST_MAIN(TestControls)
#include "test_controls.moc"
