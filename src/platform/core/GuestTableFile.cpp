#include "GuestTableFile.h"

#include "GuestListFile.h"
#include "RegularFile.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

const QString NotWorkbookText = QStringLiteral("这不是有效的 Excel 工作簿（.xlsx）文件，或文件已损坏。");

[[noreturn]] void tooManyRows() {
    throw GuestTableError(
        QStringLiteral("表格超过 %1 行，不像是亲友名单，没有导入。").arg(MaxGuestTableRows));
}

[[noreturn]] void tooManyColumns() {
    throw GuestTableError(
        QStringLiteral("表格超过 %1 列，不像是亲友名单，没有导入。").arg(MaxGuestTableColumns));
}

// The file's bytes; a file that cannot be read is said in the program's words.
QByteArray readTableFile(const QString& path) {
    try {
        return readRegularFile(path, DataFileLimit);
    } catch (const FileReadError& error) {
        switch (error.problem()) {
        case FileReadError::Problem::Missing:
            throw GuestTableError(QStringLiteral("文件不存在：%1").arg(path));
        case FileReadError::Problem::NotRegular:
            throw GuestTableError(QStringLiteral("这不是一个普通文件：%1").arg(path));
        case FileReadError::Problem::TooLarge:
            throw GuestTableError(QStringLiteral("文件太大（超过 %1 MB），不像是亲友名单：%2")
                                      .arg(DataFileLimit / (1024 * 1024))
                                      .arg(path));
        case FileReadError::Problem::Unreadable:
        case FileReadError::Problem::BadText:
            break;
        }
        throw GuestTableError(QStringLiteral("文件无法读取：%1（%2）").arg(path, error.reason()));
    }
}

GuestTableError badText(const TextDecodeError& error) {
    return GuestTableError(
        QStringLiteral("第 %1 行的文字无法识别：文件应为 UTF-8、UTF-16（带 BOM）或 GBK 编码。")
            .arg(error.line()));
}

// Puts text at (row, column), lengthening the table and the row as needed.
void setCell(GuestRows& rows, int row, int column, const QString& text) {
    if (row >= MaxGuestTableRows)
        tooManyRows();
    if (column >= MaxGuestTableColumns)
        tooManyColumns();
    while (rows.size() <= row)
        rows.append(QStringList());
    QStringList& cells = rows[row];
    while (cells.size() <= column)
        cells.append(QString());
    cells[column] = text;
}

// ---- XLSX ----

// The whole unzipped content of a part; nullopt when the workbook has no such part.
std::optional<QByteArray> readPart(const ZipArchive& zip, const QString& name) {
    QByteArray content;
    switch (zip.read(name, MaxXlsxPartBytes, content)) {
    case ZipArchive::Part::Read:
        return content;
    case ZipArchive::Part::Missing:
        return std::nullopt;
    case ZipArchive::Part::TooLarge:
        throw GuestTableError(QStringLiteral("工作簿解压后太大（%1 超过 %2 MB），没有导入。")
                                  .arg(name)
                                  .arg(MaxXlsxPartBytes / (1024 * 1024)));
    case ZipArchive::Part::Broken:
        break;
    }
    throw GuestTableError(NotWorkbookText);
}

// The workbook in bytes, opened; a file that is no zip archive is no workbook.
void requireOpen(const ZipArchive& zip) {
    if (!zip.problem().isEmpty())
        throw GuestTableError(QStringLiteral("无法读取 Excel 工作簿：%1").arg(zip.problem()));
    if (!zip.isOpen())
        throw GuestTableError(NotWorkbookText);
}

QByteArray requirePart(const ZipArchive& zip, const QString& name) {
    std::optional<QByteArray> content = readPart(zip, name);
    if (!content)
        throw GuestTableError(NotWorkbookText);
    return *content;
}

void checkXml(const QXmlStreamReader& xml) {
    if (xml.hasError())
        throw GuestTableError(NotWorkbookText);
}

// The attribute "id" of the relationships namespace (whatever its prefix or namespace version).
QString relationshipId(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    }
    return {};
}

// The text of a string item (<si> or <is>): its <t> texts, leaving out the phonetic runs (<rPh>).
// The reader stands on the item's start and ends on its end.
QString itemText(QXmlStreamReader& xml) {
    const QString element = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == element)
                break;
        }
    }
    checkXml(xml);
    return text;
}

// A number cell as a spreadsheet shows it by default: whole numbers without a fraction or exponent.
QString numberText(const QString& value) {
    static const QRegularExpression whole(QStringLiteral("^-?\\d+$"));
    if (whole.match(value).hasMatch())
        return value;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value;
    if (number == double(qint64(number)) && qAbs(number) < 1e15)
        return QString::number(qint64(number));
    return QString::number(number, 'g', 15);
}

// "B12" → column 1; -1 when the reference has no letters.
int referenceColumn(QStringView reference) {
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        column = column * 26 + (u - u'A' + 1);
        if (column > MaxGuestTableColumns)
            tooManyColumns();
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

GuestRows readSheet(const QByteArray& content, const QStringList& shared) {
    GuestRows rows;
    QXmlStreamReader xml(content);
    int row = -1;
    int column = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int number = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            if (ok && number > MaxGuestTableRows)
                tooManyRows();
            row = ok && number >= 1 ? number - 1 : row + 1;
            column = -1;
        } else if (xml.name() == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const int referenced = referenceColumn(attributes.value(QLatin1String("r")));
            column = referenced >= 0 ? referenced : column + 1;
            const QString type = attributes.value(QLatin1String("t")).toString();
            QString value;
            bool inlineText = false;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText();
                } else if (xml.name() == QLatin1String("is")) {
                    value = itemText(xml);
                    inlineText = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            checkXml(xml);
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    throw GuestTableError(NotWorkbookText);
                text = shared.at(index);
            } else if (type == QLatin1String("b")) {
                text =
                    value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (inlineText || type == QLatin1String("str") || type == QLatin1String("e") ||
                       type == QLatin1String("inlineStr")) {
                text = value;
            } else {
                text = numberText(value.trimmed());
            }
            if (row < 0)
                row = 0;
            if (!text.isEmpty())
                setCell(rows, row, column, text);
        }
    }
    checkXml(xml);
    return rows;
}

} // namespace

GuestRows parseCsvRows(const QByteArray& bytes) {
    QString text;
    try {
        text = decodeGuestText(bytes);
    } catch (const TextDecodeError& error) {
        throw badText(error);
    }
    const qsizetype firstEnd = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    const QStringView firstLine = QStringView(text).left(firstEnd < 0 ? text.size() : firstEnd);
    const QChar separator = firstLine.contains(QLatin1Char('\t')) && !firstLine.contains(QLatin1Char(','))
                                ? QLatin1Char('\t')
                                : QLatin1Char(',');

    GuestRows rows;
    QStringList row;
    QString field;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the field began with a quote
    int line = 1;
    int quoteLine = 0;
    const auto endField = [&] {
        if (row.size() >= MaxGuestTableColumns)
            tooManyColumns();
        row.append(field);
        field.clear();
        wasQuoted = false;
    };
    const auto endRow = [&] {
        endField();
        if (rows.size() >= MaxGuestTableRows)
            tooManyRows();
        rows.append(row);
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n') ||
                    (c == QLatin1Char('\r') && (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))))
                    ++line;
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            quoteLine = line;
        } else if (c == separator) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            ++line;
        } else {
            field += c; // a quote inside an unquoted field is taken as it is
        }
    }
    if (quoted)
        throw GuestTableError(QStringLiteral("第 %1 行的引号没有结束，文件可能不完整。").arg(quoteLine));
    if (!field.isEmpty() || !row.isEmpty() || wasQuoted)
        endRow();
    return rows;
}

GuestTableFile::Kind GuestTableFile::kindOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return Kind::Csv;
    if (suffix == QLatin1String("xlsx"))
        return Kind::Xlsx;
    return Kind::Text;
}

GuestTableFile::GuestTableFile(const QString& path) : fileKind(kindOf(path)), bytes(readTableFile(path)) {
    if (fileKind != Kind::Xlsx) {
        names << QString();
        return;
    }
    const ZipArchive zip(bytes);
    requireOpen(zip);

    // The sheets in the workbook's order, and the part each relationship leads to.
    QHash<QString, QString> targets;
    QXmlStreamReader rels(requirePart(zip, QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes attributes = rels.attributes();
            QString target = attributes.value(QLatin1String("Target")).toString();
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            targets.insert(attributes.value(QLatin1String("Id")).toString(), QDir::cleanPath(target));
        }
    }
    checkXml(rels);
    QXmlStreamReader workbook(requirePart(zip, QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd()) {
        workbook.readNext();
        if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet")) {
            const QString target = targets.value(relationshipId(workbook.attributes()));
            if (target.isEmpty())
                throw GuestTableError(NotWorkbookText);
            names << workbook.attributes().value(QLatin1String("name")).toString();
            sheetParts << target;
        }
    }
    checkXml(workbook);
    if (names.isEmpty())
        throw GuestTableError(QStringLiteral("工作簿中没有工作表。"));

    if (std::optional<QByteArray> strings = readPart(zip, QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader xml(*strings);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                sharedStrings << itemText(xml);
        }
        checkXml(xml);
    }
}

GuestRows GuestTableFile::rows(int sheet) const {
    switch (fileKind) {
    case Kind::Csv:
        return parseCsvRows(bytes);
    case Kind::Text: {
        GuestRows rows;
        QStringList lines;
        try {
            lines = decodeGuestListText(bytes);
        } catch (const TextDecodeError& error) {
            throw badText(error);
        }
        if (lines.size() > MaxGuestTableRows)
            tooManyRows();
        for (const QString& line : std::as_const(lines))
            rows.append(QStringList{line});
        return rows;
    }
    case Kind::Xlsx:
        break;
    }
    if (sheet < 0 || sheet >= sheetParts.size())
        throw GuestTableError(QStringLiteral("工作簿中没有第 %1 个工作表。").arg(sheet + 1));
    const ZipArchive zip(bytes);
    requireOpen(zip);
    return readSheet(requirePart(zip, sheetParts.at(sheet)), sharedStrings);
}

int firstRowWithText(const GuestRows& rows) {
    for (int row = 0; row < rows.size(); ++row) {
        for (const QString& cell : rows.at(row))
            if (!cell.trimmed().isEmpty())
                return row;
    }
    return -1;
}

std::optional<NameHeader> findNameHeader(const GuestRows& rows) {
    const int row = firstRowWithText(rows);
    if (row < 0)
        return std::nullopt;
    const QStringList& cells = rows.at(row);
    for (int column = 0; column < cells.size(); ++column)
        if (NameHeaderWords.contains(cells.at(column).trimmed()))
            return NameHeader{row, column};
    return std::nullopt;
}

int columnCount(const GuestRows& rows) {
    qsizetype count = 0;
    for (const QStringList& row : rows)
        count = qMax(count, row.size());
    return int(count);
}

QStringList namesInColumn(const GuestRows& rows, int column, int headerRow) {
    QStringList names;
    for (int row = 0; row < rows.size(); ++row) {
        if (row == headerRow)
            continue;
        const QString name = rows.at(row).value(column).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QString columnLetters(int column) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}
