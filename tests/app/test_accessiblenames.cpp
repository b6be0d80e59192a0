// Every control a user can reach carries a name a screen reader reads out (its
// text, its accessible name or the label it is the buddy of), and the buttons and
// fields say what they do in a tooltip. The main window, the print wizard and the
// designer (and the calendar) are walked control by control, as an accessibility
// tool walks them.
#include "AppState.h"
#include "Controls.h"
#include "InviteeRecord.h"
#include "MainWindowFixture.h"
#include "TfrmCalendar.h"
#include "TfrmDZPrint.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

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

// The text a label shows, as a reader of the screen sees it: rich text as plain text, no mnemonic mark.
QString shownText(const QLabel& label) {
    QString text = label.text();
    if (label.textFormat() == Qt::RichText ||
        (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    if (label.buddy())
        text.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    return text.trimmed();
}

// The labels of window that a screen reader reads otherwise than they show, shown or not (a label's text
// changes while it is hidden, and it is read when it shows).
QStringList labelsReadOtherwise(QWidget& window) {
    QStringList misread;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const QString shown = shownText(*label);
        if (!shown.isEmpty() && accessibleName(label) != shown)
            misread << describe(label) +
                           QStringLiteral(" shows “%1”, read “%2”").arg(shown, accessibleName(label));
    }
    return misread;
}

int countControls(QWidget& window) {
    int count = 0;
    for (QWidget* widget : window.findChildren<QWidget*>())
        count += widget->isVisibleTo(&window) && isControl(widget);
    return count;
}

// The window named by window over main (nullptr: main itself).
std::unique_ptr<QWidget> openWindow(const QString& window, TfrmMain& main) {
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
            if (item)
                QTest::mouseClick(item, Qt::LeftButton);
            // The caller checks that it shows.
            static_cast<void>(
                QTest::qWaitFor([&] { return part<QWidget>(*designer, "pMinTool")->isVisible(); }));
        }
        shown = std::move(designer);
    }
    return shown;
}

// The main window on a program folder whose guest list holds 张三 and 李四.
struct WindowWithGuests {
    MainWindowFixture fixture;
    std::unique_ptr<TfrmMain> main;

    bool open() {
        if (!fixture.module.connect(fixture.folder))
            return false;
        fixture.folder.writeFile(GuestListFileName, "\xEF\xBB\xBF张三\r\n李四\r\n");
        main = std::make_unique<TfrmMain>();
        MainWindowFixture::start(*main);
        return true;
    }
};

} // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void namesOfTheNumberBoxes_data();
    void namesOfTheNumberBoxes();
    void zoomTooltipSaysWhatItDoes();
    void labelsAreReadAsShown_data();
    void labelsAreReadAsShown();
    void guestCountIsReadAsItChanges_data();
    void guestCountIsReadAsItChanges();
    void printedMarksAreDescribed_data();
    void printedMarksAreDescribed();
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

    std::unique_ptr<QWidget> shown = openWindow(window, main);
    if (window.endsWith("item"))
        QVERIFY(part<QWidget>(*shown, "pMinTool")->isVisible());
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

void TestAccessibleNames::labelsAreReadAsShown_data() {
    everyControlIsNamed_data();
}

// A screen reader reads every label as it shows: the counts, the progress and the status bar change while
// the window is open, and a fixed name would hide them.
void TestAccessibleNames::labelsAreReadAsShown() {
    QFETCH(QString, window);
    WindowWithGuests opened;
    QVERIFY(opened.open());
    TfrmMain& main = *opened.main;
    std::unique_ptr<QWidget> shown = openWindow(window, main);
    QWidget& walked = shown ? *shown : static_cast<QWidget&>(main);
    // A walk that reads nothing proves nothing.
    const QList<QLabel*> labels = walked.findChildren<QLabel*>();
    QVERIFY(std::count_if(labels.cbegin(), labels.cend(),
                          [](const QLabel* label) { return !shownText(*label).isEmpty(); }) >= 1);
    const QStringList misread = labelsReadOtherwise(walked);
    QVERIFY2(misread.isEmpty(), qPrintable("read otherwise: " + misread.join(", ")));
}

void TestAccessibleNames::guestCountIsReadAsItChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("heard");
    QTest::newRow("as opened") << ""
                               << "共 2 人，已选 2 人，已打印 0 人";
    QTest::newRow("a guest added") << "add"
                                   << "共 3 人，已选 3 人，已打印 0 人";
    QTest::newRow("a guest unchecked") << "uncheck"
                                       << "共 2 人，已选 1 人，已打印 0 人";
    QTest::newRow("a card printed") << "print"
                                    << "共 2 人，已选 2 人，已打印 1 人";
    QTest::newRow("the list emptied") << "clear"
                                      << "共 0 人，已选 0 人，已打印 0 人";
}

// The count under the guest list is heard as it stands after each change.
void TestAccessibleNames::guestCountIsReadAsItChanges() {
    QFETCH(QString, change);
    QFETCH(QString, heard);
    WindowWithGuests opened;
    QVERIFY(opened.open());
    TfrmMain& main = *opened.main;
    GuestListModel& list = guests(main);
    if (change == "add") {
        opened.fixture.dialogs.inputs = {QString("王五")};
        part<QPushButton>(main, "btnAdd")->click();
    } else if (change == "uncheck") {
        list.setData(list.index(1), Qt::Unchecked, Qt::CheckStateRole);
    } else if (change == "print") {
        list.setCards(
            0, {SentCard{QDateTime(QDate(2026, 9, 1), QTime(10, 0)), "recorder", 7, CardState::Printed, {}}});
    } else if (change == "clear") {
        opened.fixture.dialogs.answers = {true};
        part<QPushButton>(main, "btnClear")->click();
    }
    QCOMPARE(accessibleName(part<QLabel>(main, "lblGuestCount")), heard);
}

void TestAccessibleNames::printedMarksAreDescribed_data() {
    QTest::addColumn<QList<int>>("states"); // of the cards sent, in order (CardState)
    QTest::addColumn<QString>("heard");
    QTest::newRow("never sent") << QList<int>{} << "";
    QTest::newRow("printed") << QList<int>{int(CardState::Printed)} << "已打印 09-01 10:00";
    QTest::newRow("at the printer") << QList<int>{int(CardState::Sent)} << "打印中 09-01 10:00";
    QTest::newRow("may have printed")
        << QList<int>{int(CardState::MayHavePrinted)} << "可能已经打印 09-01 10:00";
    QTest::newRow("not printed") << QList<int>{int(CardState::Failed)} << "没有打印 09-01 10:00";
    // The last card decides, as it decides the mark.
    QTest::newRow("failed, then printed")
        << QList<int>{int(CardState::Failed), int(CardState::Printed)} << "已打印 09-01 10:05";
}

// The mark painted beside a guest is heard as the entry's description, in words, and follows the cards.
void TestAccessibleNames::printedMarksAreDescribed() {
    QFETCH(QList<int>, states);
    QFETCH(QString, heard);
    WindowWithGuests opened;
    QVERIFY(opened.open());
    TfrmMain& main = *opened.main;
    QListView* view = list(main);
    GuestListModel& entries = guests(main);
    const auto description = [view](int row) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
        QAccessibleInterface* cell = table ? table->cellAt(row, 0) : nullptr;
        return cell ? cell->text(QAccessible::Description) : QStringLiteral("(no cell)");
    };
    // Something said before, so that a change to no cards is heard too.
    entries.setCards(
        1, {SentCard{QDateTime(QDate(2026, 8, 1), QTime(9, 0)), "recorder", 6, CardState::Printed, {}}});
    QCOMPARE(description(1), QString("已打印 08-01 09:00"));
    QList<SentCard> cards;
    for (int i = 0; i < states.size(); ++i)
        cards << SentCard{
            QDateTime(QDate(2026, 9, 1), QTime(10, 5 * i)), "recorder", 8 + i, CardState(states[i]), {}};
    entries.setCards(1, cards);
    QCOMPARE(description(1), heard);
    QCOMPARE(description(0), QString()); // the other guest's stays
}

QTEST_MAIN(TestAccessibleNames)
#include "test_accessiblenames.moc"
