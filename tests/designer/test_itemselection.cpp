// The designer's selection model: every change of an item's record goes through
// setFields, which answers what the fields held; the print position follows the
// picture position by the item's own scale; a drag counts from where it started.
#include "ItemSelection.h"

#include <QTest>
#include <QWidget>

Q_DECLARE_METATYPE(ItemAxis)

namespace {

struct Place {
    int x1, y1, x2, y2;
};

TSaveMemo recordAt(Place place) {
    TSaveMemo record;
    record.Note = QStringLiteral("XLR");
    record.x1 = place.x1;
    record.y1 = place.y1;
    record.x2 = place.x2;
    record.y2 = place.y2;
    return record;
}

QString shown(const TSaveMemo& record) {
    return QStringLiteral("x1=%1 y1=%2 x2=%3 y2=%4")
        .arg(record.x1)
        .arg(record.y1)
        .arg(record.x2)
        .arg(record.y2);
}

} // namespace

class TestItemSelection : public QObject {
    Q_OBJECT
private slots:
    void picturePosition_data();
    void picturePosition();
    void setFieldsAnswersWhatTheFieldsHeld();
    void withoutARecordNothingIsSet();
    void dragCountsFromWhereTheButtonWentDown();
};

void TestItemSelection::picturePosition_data() {
    QTest::addColumn<QString>("record"); // x1 y1 x2 y2
    QTest::addColumn<ItemAxis>("axis");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("before"); // what setPicturePosition answers, as x1 y1 x2 y2 ('-': not set)

    QTest::newRow("left, scale of the vertical axis")
        << "120 81 60 40" << ItemAxis::Horizontal << 70 << "x1=142 y1=81 x2=70 y2=40"
        << "120 - 60 -";
    QTest::newRow("top, scale of the horizontal axis")
        << "100 7 50 9" << ItemAxis::Vertical << 30 << "x1=100 y1=60 x2=50 y2=30"
        << "- 7 - 9";
    QTest::newRow("a half rounds to even, down")
        << "9 1 5 4" << ItemAxis::Horizontal << 2 << "x1=0 y1=1 x2=2 y2=4"
        << "9 - 5 -";
    QTest::newRow("a half rounds to even, up")
        << "9 1 5 4" << ItemAxis::Horizontal << 6 << "x1=2 y1=1 x2=6 y2=4"
        << "9 - 5 -";
    QTest::newRow("no scale: the print position stays")
        << "120 81 60 0" << ItemAxis::Horizontal << 70 << "x1=120 y1=81 x2=70 y2=0"
        << "- - 60 -";
}

void TestItemSelection::picturePosition() {
    QFETCH(QString, record);
    QFETCH(ItemAxis, axis);
    QFETCH(int, value);
    QFETCH(QString, after);
    QFETCH(QString, before);
    const QStringList n = record.split(' ');
    TSaveMemo item = recordAt({n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()});
    QWidget control;
    ItemSelection selection;
    selection.select(&control, &item);

    const std::optional<ItemFields> held = selection.setPicturePosition(axis, value);
    QCOMPARE(shown(item), after);
    QVERIFY(held);
    const auto text = [](const std::optional<int>& field) { return field ? QString::number(*field) : "-"; };
    QCOMPARE(QStringList({text(held->x1), text(held->y1), text(held->x2), text(held->y2)}).join(' '), before);
    QVERIFY(!held->Width && !held->FontName && !held->Hidden);
}

// What setFields answers puts the record back as it was: the fields given, and no others.
void TestItemSelection::setFieldsAnswersWhatTheFieldsHeld() {
    TSaveMemo item = recordAt({1, 2, 3, 4});
    item.FontName = QStringLiteral("宋体");
    item.FontSize = 14;
    item.Width = 80;
    const TSaveMemo original = item;
    ItemSelection selection;
    QWidget control;
    selection.select(&control, &item);

    ItemFields change;
    change.FontName = QStringLiteral("黑体");
    change.Hidden = true;
    change.x2 = 30;
    const std::optional<ItemFields> held = selection.setFields(change);
    QVERIFY(held);
    QCOMPARE(item.FontName, QStringLiteral("黑体"));
    QVERIFY(item.Hidden);
    QCOMPARE(shown(item), QStringLiteral("x1=1 y1=2 x2=30 y2=4"));
    QCOMPARE(item.FontSize, 14);
    QCOMPARE(item.Width, 80);

    ItemFields expected;
    expected.FontName = QStringLiteral("宋体");
    expected.Hidden = false;
    expected.x2 = 3;
    QVERIFY(*held == expected);
    selection.setFields(*held);
    QVERIFY(item == original);
}

void TestItemSelection::withoutARecordNothingIsSet() {
    TSaveMemo item = recordAt({1, 2, 3, 4});
    QWidget control;
    ItemSelection selection;
    selection.select(&control, &item);
    // A control without a record: the edits store nothing, least of all into the item selected before.
    selection.select(&control, nullptr);
    ItemFields change;
    change.Width = 99;
    QVERIFY(!selection.setFields(change));
    QVERIFY(!selection.setPicturePosition(ItemAxis::Horizontal, 50));
    QCOMPARE(item.Width, 0);
    QCOMPARE(shown(item), QStringLiteral("x1=1 y1=2 x2=3 y2=4"));
    selection.clear();
    QVERIFY(!selection.control());
    QVERIFY(!selection.item());
}

void TestItemSelection::dragCountsFromWhereTheButtonWentDown() {
    QWidget gripped;
    QWidget other;
    ItemSelection selection;
    selection.grip(&gripped, QPoint(5, 6));
    QCOMPARE(selection.dragFrom(&other, true, QPoint(9, 9)), QPoint(9, 9));
    QCOMPARE(selection.dragFrom(&gripped, false, QPoint(7, 7)), QPoint(7, 7));
    QCOMPARE(selection.dragFrom(&gripped, true, QPoint(8, 8)), QPoint(5, 6));
    // The grip is used once: the drag goes on from where the mouse is.
    QCOMPARE(selection.dragFrom(&gripped, true, QPoint(8, 8)), QPoint(8, 8));
    selection.grip(&gripped, QPoint(1, 1));
    selection.grip(nullptr, QPoint(2, 2)); // released
    QCOMPARE(selection.dragFrom(&gripped, true, QPoint(3, 3)), QPoint(3, 3));
}

QTEST_MAIN(TestItemSelection)
#include "test_itemselection.moc"
