/*
 * Reads a template's print values from its table row and turns typed zoom text into a number.
 */
#include "PrintValues.h"

TemplatePrintValues readTemplatePrintValues(int TabID) {
    TemplateRow row;
    if (!TemplateTables().readTemplate(TabID, row))
        throw PrintValueError(QStringLiteral("模板 %1 不存在").arg(TabID).toStdString());
    return row.printValues();
}

double zoomFromText(const QString& title, const QString& text) {
    return storedZoom(title, QVariant(text));
}
