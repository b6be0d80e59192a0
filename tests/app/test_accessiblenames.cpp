// Every control a user can reach carries a name a screen reader reads out (its
// text, its accessible name or the label it is the buddy of), and the buttons and
// fields say what they do in a tooltip. The main window, the print wizard and the
// designer (and the calendar) are walked control by control, as an accessibility
// tool walks them.
#include "AppState.h"
#include "Controls.h"
#include "MainWindowFixture.h"
#include "TfrmCalendar.h"
#include "TfrmDZPrint.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>

namespace {

// The widgets a user operates: buttons, fields, lists and the clickable captions.
// A spin box's edit is part of it, hidden from a screen reader; a combo box's
// edit is a field of its own in the tree.
bool isControl(const QWidget* widget) {
    if (qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()))
        return false;
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const ClickableLabel*>(widget) ||
           widget->inherits("CalendarGrid");
}

// A combo box's edit is named after its box and shows the box's tooltip.
bool isComboEdit(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget->parentWidget());
}

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

QString describe(const QWidget* widget) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()),
                                       widget->objectName());
}

// Every object the accessibility tree of a window leads to, as a screen reader walks it.
void collectReachable(QAccessibleInterface* face, QSet<const QObject*>& reached) {
    if (!face)
        return;
    if (const QObject* object = face->object())
        reached.insert(object);
    // The rows and cells of a list lead to no further widget.
    if (face->role() == QAccessible::List || face->role() == QAccessible::Tree)
        return;
    for (int i = 0; i < face->childCount(); ++i)
        collectReachable(face->child(i), reached);
}

// The visible controls of window that a screen reader could not find, or not name.
QStringList unnamedControls(QWidget& window) {
    QSet<const QObject*> reached;
    collectReachable(QAccessible::queryAccessibleInterface(&window), reached);
    QStringList unnamed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || !isControl(widget))
            continue;
        if (!reached.contains(widget))
            unnamed << describe(widget) + QStringLiteral(" (not in the tree)");
        else if (accessibleName(widget).isEmpty())
            unnamed << describe(widget);
    }
    return unnamed;
}

// The visible buttons and fields of window without a tooltip. Check boxes and radio
// buttons say what they do in their own caption.
QStringList controlsWithoutTooltip(QWidget& window) {
    QStringList bare;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const bool ownCaption = qobject_cast<QCheckBox*>(widget) || widget->inherits("QRadioButton");
        if (widget->isVisibleTo(&window) && isControl(widget) && !ownCaption && !isComboEdit(widget) &&
            widget->toolTip().isEmpty())
            bare << describe(widget);
    }
    return bare;
}

// Names that two visible controls of window share: a screen reader could not tell them apart.
QStringList sharedNames(QWidget& window) {
    QHash<QString, QStringList> byName;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isVisibleTo(&window) && isControl(widget) && !isComboEdit(widget))
            byName[accessibleName(widget)] << widget->objectName();
    }
    QStringList shared;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (it.value().size() > 1)
            shared << it.key() + ": " + it.value().join('/');
    }
    return shared;
}

int countControls(QWidget& window) {
    int count = 0;
    for (QWidget* widget : window.findChildren<QWidget*>())
        count += widget->isVisibleTo(&window) && isControl(widget);
    return count;
}

} // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void namesOfTheNumberBoxes_data();
    void namesOfTheNumberBoxes();
    void zoomTooltipSaysWhatItDoes();
};

void TestAccessibleNames::everyControlIsNamed_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "main";
    QTest::newRow("print wizard") << "wizard";
    QTest::newRow("designer") << "designer";
    QTest::newRow("designer, item selected") << "designer item";
    QTest::newRow("calendar") << "calendar";
}

// The window with every part in view that a user meets: a template open in the
// main window; the designer with an item selected, so that its small toolbar shows.
void TestAccessibleNames::everyControlIsNamed() {
    QFETCH(QString, window);
    MainWindowFixture fixture;
    QVERIFY(fixture.module.connect(fixture.folder));
    TfrmMain main;
    MainWindowFixture::start(main);
    QVERIFY(main.mainSurface());

    std::unique_ptr<QWidget> shown;
    if (window == "wizard") {
        auto wizard = std::make_unique<TfrmDZPrint>(main.mainSurface());
        wizard->TemplateID = ActiveTemplate.TabID;
        wizard->show();
        shown = std::move(wizard);
    } else if (window == "calendar") {
        auto calendar = std::make_unique<TfrmCalendar>();
        calendar->show();
        shown = std::move(calendar);
    } else if (window.startsWith("designer")) {
        auto designer = openDesigner(ActiveTemplate.TabID);
        if (window.endsWith("item")) {
            auto* item = designer->findChild<QWidget*>("YQR");
            QVERIFY(item);
            QTest::mouseClick(item, Qt::LeftButton);
            QTRY_VERIFY(part<QWidget>(*designer, "pMinTool")->isVisible());
        }
        shown = std::move(designer);
    }
    QWidget& walked = shown ? *shown : static_cast<QWidget&>(main);
    // A walk that finds nothing proves nothing.
    QVERIFY(countControls(walked) >= 8);
    const QStringList unnamed = unnamedControls(walked);
    QVERIFY2(unnamed.isEmpty(), qPrintable("without a name: " + unnamed.join(", ")));
    const QStringList shared = sharedNames(walked);
    QVERIFY2(shared.isEmpty(), qPrintable("named alike: " + shared.join(", ")));
    const QStringList bare = controlsWithoutTooltip(walked);
    QVERIFY2(bare.isEmpty(), qPrintable("without a tooltip: " + bare.join(", ")));
}

void TestAccessibleNames::namesOfTheNumberBoxes_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    // The item toolbar: the selected item's place on the picture and on the card.
    QTest::newRow("item width") << "edtItemWidth"
                                << "所选项目的宽";
    QTest::newRow("item height") << "edtItemHeight"
                                 << "所选项目的高";
    QTest::newRow("item left") << "edtItemLeft"
                               << "所选项目的左边位置";
    QTest::newRow("item top") << "edtItemTop"
                              << "所选项目的上边位置";
    QTest::newRow("print x") << "edtPX"
                             << "打印位置X";
    QTest::newRow("print y") << "edtPY"
                             << "打印位置Y";
    // The template's properties below, whose captions 宽：/左： alone would repeat the toolbar's.
    QTest::newRow("card width") << "edtWidth"
                                << "模板宽度";
    QTest::newRow("card left") << "edtLeft"
                               << "整体打印偏移 左";
    // A plain caption names its field through its buddy.
    QTest::newRow("template name") << "edtModName"
                                   << "模板名称：";
}

// The designer's number boxes are told apart by what they hold, not by a bare colon.
void TestAccessibleNames::namesOfTheNumberBoxes() {
    QFETCH(QString, box);
    QFETCH(QString, name);
    MainWindowFixture fixture;
    QVERIFY(fixture.module.connect(fixture.folder));
    auto designer = openDesigner(1);
    auto* control = designer->findChild<QWidget*>(box);
    QVERIFY(control);
    QCOMPARE(accessibleName(control), name);
}

void TestAccessibleNames::zoomTooltipSaysWhatItDoes() {
    MainWindowFixture fixture;
    QVERIFY(fixture.module.connect(fixture.folder));
    ItemScrollBox box;
    TEmbedPrintEdit surface(&box, 1);
    TfrmDZPrint wizard(&surface);
    const QString tip = part<QLineEdit>(wizard, "edtZoom")->toolTip();
    // It names what the number changes on the card, and which way.
    QVERIFY2(tip.contains("文字") && tip.contains("越大"), qPrintable(tip));
}

QTEST_MAIN(TestAccessibleNames)
#include "test_accessiblenames.moc"
