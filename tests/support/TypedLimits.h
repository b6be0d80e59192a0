#pragma once

// The template's number boxes as the user types into them: the print wizard and
// the designer take the same card sizes and offsets, those printing takes.
#include <QSpinBox>
#include <QString>
#include <QTest>

// Rows of the columns "field" (a box's objectName), "typed" and "value": the value
// the box takes when typed is typed over the whole text of a box showing the
// card of 240 × 170 mm at the offsets 0 and 0.
inline void addTypedLimitRows() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");

    // 10 to 2000 mm; offsets -100000 to 100000. A digit that would leave them is refused.
    QTest::newRow("width 2000") << "edtWidth"
                                << "2000" << 2000;
    QTest::newRow("width 2001 stops at 200") << "edtWidth"
                                             << "2001" << 200;
    QTest::newRow("width 9 is refused") << "edtWidth"
                                        << "9" << 240;
    QTest::newRow("height 0 is refused") << "edtHeight"
                                         << "0" << 170;
    QTest::newRow("left -100000") << "edtLeft"
                                  << "-100000" << -100000;
    QTest::newRow("left -100001 stops at -10000") << "edtLeft"
                                                  << "-100001" << -10000;
    QTest::newRow("top 100000") << "edtTop"
                                << "100000" << 100000;
    QTest::newRow("top 999999 stops at 99999") << "edtTop"
                                               << "999999" << 99999;
}

// Types over the box's whole text, as the user does, and returns the value it took.
inline int typedValue(QSpinBox* box, const QString& typed) {
    box->selectAll();
    QTest::keyClicks(box, typed);
    box->interpretText();
    return box->value();
}
