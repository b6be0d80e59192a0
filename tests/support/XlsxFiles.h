#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// Spreadsheet files made by the tests themselves, as a spreadsheet program writes them.

// The bytes of a zip file holding parts (path in the zip, content).
QByteArray zipParts(const QList<std::pair<QString, QByteArray>>& parts);

// An XLSX workbook: its sheets, each a name and the rows of its <sheetData> as XML, and its shared
// strings. extraParts are added (or replace the ones made, by path).
QByteArray makeXlsx(const QList<std::pair<QString, QByteArray>>& sheets, const QStringList& shared,
                    const QList<std::pair<QString, QByteArray>>& extraParts = {});
