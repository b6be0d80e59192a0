#pragma once

#include "TemplateLimits.h"

#include <QSizeF>
#include <QString>
#include <stdexcept>

// A value a card cannot be printed with. what() names the value and where it came
// from, in the program's words.
class PrintValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a template prints with, from its row of ModList: the card size in
// millimetres, the whole-print offsets in print units, and the zoom.
struct TemplatePrintValues {
    QString title;
    QSizeF cardSizeMm;
    int left = 0;
    int top = 0;
    double zoom = 0.0;
};

// Reads the print values of template TabID and checks them. Throws PrintValueError
// for the first value that is not a number or lies outside its range, and
// DatabaseError when the row cannot be read.
TemplatePrintValues readTemplatePrintValues(int TabID);

// The zoom a field shows, as a number. Throws PrintValueError when the text is none.
double zoomFromText(const QString& title, const QString& text);

// Checks the card size a card is about to be printed with. Throws PrintValueError.
void checkCardSize(const QString& title, double width, double height);

// Checks the offsets and zoom a card is about to be printed with, which the print
// wizard may have changed since the template was read. Throws PrintValueError.
void checkPrintPosition(const QString& title, double left, double top, double zoom);
