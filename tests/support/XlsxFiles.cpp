/*
 * Builds workbooks in memory as strings of XML and packs them into a zip without touching the
 * disk. makeXlsx collects path and content pairs, lets the caller's extra parts override them, and
 * hands the list to zipParts, which writes the entries in list order. A zip error ends the test
 * program through qFatal, so callers get no partial file.
 */
#include "XlsxFiles.h"

#include <QBuffer>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

QByteArray zipParts(const QList<std::pair<QString, QByteArray>>& parts) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        qFatal("cannot make a zip file");
    for (const auto& [path, content] : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(path)) || file.write(content) != content.size())
            qFatal("cannot write %s into a zip file", qPrintable(path));
        file.close();
    }
    // Closing writes the zip's central directory into bytes; returned earlier, the archive would
    // be unreadable.
    zip.close();
    return bytes;
}

QByteArray makeXlsx(const QList<std::pair<QString, QByteArray>>& sheets, const QStringList& shared,
                    const QList<std::pair<QString, QByteArray>>& extraParts) {
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray relations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"" + main +
        "\" xmlns:r=\"" + relations + "\"><sheets>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<std::pair<QString, QByteArray>> parts;
    for (int i = 0; i < sheets.size(); ++i) {
        // One number ties a sheet's three places together: the second sheet gets sheetId 2, rId2
        // and worksheets/sheet2.xml, a target relative to xl/. Names and rows go in unescaped, so
        // they must already be valid XML.
        const QByteArray n = QByteArray::number(i + 1);
        workbook += "<sheet name=\"" + sheets.at(i).first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" +
                    n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + relations +
                "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"" + main +
                          "\"><sheetData>" + sheets.at(i).second + "</sheetData></worksheet>"});
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    QByteArray strings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"" + main + "\">";
    // Order and duplicates are kept, since cells refer to a shared string by its 0-based index.
    for (const QString& text : shared)
        strings += "<si><t>" + text.toHtmlEscaped().toUtf8() + "</t></si>";
    strings += "</sst>";
    // Prepending runs backwards: the part added last, [Content_Types].xml, ends up first in the
    // zip.
    parts.prepend({QStringLiteral("xl/sharedStrings.xml"), strings});
    parts.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
    parts.prepend({QStringLiteral("xl/workbook.xml"), workbook});
    parts.prepend({QStringLiteral("[Content_Types].xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
    for (const auto& extra : extraParts) {
        // Removing the same path first avoids two entries of one name; of two extras with equal
        // paths, the later wins.
        parts.removeIf([&extra](const auto& part) { return part.first == extra.first; });
        parts.append(extra);
    }
    return zipParts(parts);
}
