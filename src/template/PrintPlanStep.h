#pragma once

// What the two halves of PrintPlan share: the plan's steps. The plan of rows and the
// drawing live in PrintPlan.cpp, which needs no widgets; reading a surface's controls
// lives in TEmbedPrintEdit.cpp.
#include "ControlKind.h"
#include "Printer.h"
#include "TEmbedPrintEdit.h"

// One item that prints, up to the first laid-out control without a record.
struct PrintPlan::Step {
    const QWidget* control; // nullptr in a plan of rows
    QString code;           // trimmed
    ControlKind kind;
    bool printsText; // false for the kinds that print nothing and for zdPJBH
    int x1;          // the record's print position, print units
    int y1;
    PrintFont font;
    int lineSize; // S: a multi-line item's font size in points, as its control has it
    int x = 0;    // the position in dots before 2 × W and OY are applied
    int y = 0;
    quint64 placedAt = 0; // the placement x and y were worked out for (PrintPlan::placing)
};

inline bool printsText(ControlKind kind, const QString& code) {
    return kind != ControlKind::Shape && kind != ControlKind::Other &&
           !(kind == ControlKind::Edit && code == QLatin1String("zdPJBH"));
}

inline PrintFont printFont(const TemplateItemRow& R) {
    return PrintFont{R.FontName, R.FontSize, R.FontBold, R.FontItalic, R.FontUnderLine, Qt::black};
}
