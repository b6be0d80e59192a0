#pragma once

#include "TemplateLimits.h"
#include "TemplateTables.h"

#include <QString>

// Reads the print values of template TabID, checked as its row is read. Throws
// PrintValueError for the first value that is not a number or lies outside its
// range, and DatabaseError when the row cannot be read.
TemplatePrintValues readTemplatePrintValues(int TabID);

// The zoom a field shows, as a number. Throws PrintValueError when the text is none.
double zoomFromText(const QString& title, const QString& text);
