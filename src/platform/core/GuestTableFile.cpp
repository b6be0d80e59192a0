#include "GuestTableFile.h"

#include "GuestListFile.h"
#include "HeapPages.h"
#include "RegularFile.h"
#include "ZipArchive.h"

#include "AnsiText.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>
#include <vector>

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

[[noreturn]] void tooManyGuests() {
    throw GuestTableError(QStringLiteral("表格中超过 %1 个名字，不像是亲友名单，没有导入。").arg(MaxGuests));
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

// Whether a line decoded as UTF-8 reads as Chinese: it has CJK characters, and every character beyond
// ASCII is one of GB2312's common ones. GBK names decode as UTF-8 now and then by chance, but into rare
// characters and other scripts: about one name in a million reads as Chinese that way.
bool readsAsChinese(const QString& line) {
    bool chinese = false;
    for (const QChar c : line) {
        if (c.unicode() < 0x80)
            continue;
        const QByteArray code = encodeAnsiText(QString(c));
        if (code.size() != 2 || uchar(code[0]) < 0xA1 || uchar(code[0]) > 0xF7 || uchar(code[1]) < 0xA1)
            return false;
        chinese = chinese || c.unicode() >= 0x2E80;
    }
    return chinese;
}

// Bytes, valid GBK, without a byte order mark, that are UTF-8 in some lines and GBK in others (a list put
// together from two files) decode whole as GBK into other characters: they are refused, naming the first
// line whose encoding differs from the lines before it. A line counts as UTF-8 when it decodes as UTF-8
// into Chinese (readsAsChinese), as GBK when it is no UTF-8.
void refuseMixedEncodings(const QByteArray& bytes) {
    if (hasUtf8Bom(bytes) || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return;
    QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = whole(bytes); // decodes only when converted
    if (!whole.hasError())
        return;
    int firstUtf8 = 0;
    int firstGbk = 0;
    int line = 1;
    for (qsizetype start = 0; start < bytes.size() && (firstUtf8 == 0 || firstGbk == 0); ++line) {
        qsizetype end = start;
        bool ascii = true;
        for (; end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r'; ++end)
            ascii = ascii && uchar(bytes[end]) < 0x80;
        if (!ascii) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = decoder(QByteArrayView(bytes).sliced(start, end - start));
            if (decoder.hasError())
                firstGbk = firstGbk == 0 ? line : firstGbk;
            else if (readsAsChinese(decoded))
                firstUtf8 = firstUtf8 == 0 ? line : firstUtf8;
        }
        start = end + (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
    }
    if (firstUtf8 == 0 || firstGbk == 0)
        return;
    const bool utf8First = firstUtf8 < firstGbk;
    throw GuestTableError(
        QStringLiteral("第 %1 行的编码与前面的行不同（前面是 %2，这一行是 %3）：整个文件既不是 "
                       "UTF-8 也不是 GBK 编码，没有导入。请把整个文件存为同一种编码后再导入。")
            .arg(qMax(firstUtf8, firstGbk))
            .arg(utf8First ? QStringLiteral("UTF-8") : QStringLiteral("GBK"),
                 utf8First ? QStringLiteral("GBK") : QStringLiteral("UTF-8")));
}

// Puts text at (row, column), lengthening the table and the row as needed. A row begun here gets room
// for `expected` cells at once (the rows of a sheet are mostly alike).
void setCell(GuestRows& rows, int row, int column, const QString& text, qsizetype expected = 0) {
    if (row >= MaxGuestTableRows)
        tooManyRows();
    if (column >= MaxGuestTableColumns)
        tooManyColumns();
    while (rows.size() <= row)
        rows.append(QStringList());
    QStringList& cells = rows[row];
    if (cells.isEmpty())
        cells.reserve(qMax(expected, qsizetype(column) + 1));
    if (cells.size() <= column)
        cells.resize(column + 1);
    cells[column] = text;
}

// ---- XLSX ----

// Why a part that was not read whole (too large or broken) cannot be used.
[[noreturn]] void partUnread(const QString& name, ZipArchive::Part state) {
    if (state == ZipArchive::Part::TooLarge)
        throw GuestTableError(QStringLiteral("工作簿解压后太大（%1 超过 %2 MB），没有导入。")
                                  .arg(quotedValue(name))
                                  .arg(MaxXlsxPartBytes / (1024 * 1024)));
    throw GuestTableError(NotWorkbookText);
}

// The whole unzipped content of a part; nullopt when the workbook has no such part.
std::optional<QByteArray> readPart(const ZipArchive& zip, const QString& name) {
    QByteArray content;
    const ZipArchive::Part state = zip.read(name, MaxXlsxPartBytes, content);
    if (state == ZipArchive::Part::Missing)
        return std::nullopt;
    if (state != ZipArchive::Part::Read)
        partUnread(name, state);
    return content;
}

// The workbook in bytes, opened; a file that is no zip archive is no workbook.
void requireOpen(const ZipArchive& zip) {
    if (!zip.problem().isEmpty())
        throw GuestTableError(QStringLiteral("无法读取 Excel 工作簿：%1").arg(zip.problem()));
    if (!zip.isOpen())
        throw GuestTableError(NotWorkbookText);
    if (!zip.nameHeldTwice().isEmpty())
        throw GuestTableError(
            QStringLiteral("工作簿中有两个部分同名（%1），不知道该用哪一个，文件可能已损坏，没有导入。")
                .arg(quotedValue(zip.nameHeldTwice())));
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

// Reads the XML of a part as it unzips, through read(xml), so that a large part is never held whole
// (neither its bytes nor their text). False when the workbook has no such part. A part that turns out
// too large or broken is refused as such, whatever the XML reader made of its cut text.
template <typename Read> bool readXmlPart(const ZipArchive& zip, const QString& name, Read read) {
    ZipArchive::Part state = ZipArchive::Part::Read;
    const std::unique_ptr<ZipPart> part = zip.open(name, MaxXlsxPartBytes, state);
    if (state == ZipArchive::Part::Missing)
        return false;
    if (!part)
        partUnread(name, state);
    // What is read from a part takes about as much heap as its XML, or more: its pages are mapped in
    // one go rather than one page fault each.
    mapHeapAhead(size_t(qBound(qint64(0), part->sizeInDirectory(), qint64(HeapAheadLimit))));
    QXmlStreamReader xml(part.get());
    try {
        read(xml);
        checkXml(xml);
    } catch (const GuestTableError&) {
        if (part->state() != ZipArchive::Part::Read)
            partUnread(name, part->state());
        throw;
    }
    if (part->finish() != ZipArchive::Part::Read)
        partUnread(name, part->state());
    return true;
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
QString itemText(QXmlStreamReader& xml, QLatin1String element) {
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
// Whether value is a whole number as written: digits, after a minus sign or none.
bool isWholeNumber(QStringView value) {
    if (value.startsWith(QLatin1Char('-')))
        value = value.mid(1);
    if (value.isEmpty())
        return false;
    for (const QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString numberText(const QString& value) {
    if (isWholeNumber(value))
        return value;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value;
    if (number == double(qint64(number)) && qAbs(number) < 1e15)
        return QString::number(qint64(number));
    return QString::number(number, 'g', 15);
}

// How a number cell's style shows it: bits of a NumberShape.
enum NumberShape { PlainNumber = 0, ShowsDate = 1, ShowsTime = 2, ShowsSeconds = 4 };

// The shape of a built-in number format (Excel's, with the ones Chinese Excel adds).
int builtInShape(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58))
        return ShowsDate;
    if (id == 22)
        return ShowsDate | ShowsTime;
    if (id == 18 || id == 20 || id == 32 || id == 34)
        return ShowsTime;
    if (id == 19 || id == 21 || id == 33 || id == 35 || (id >= 45 && id <= 47))
        return ShowsTime | ShowsSeconds;
    return PlainNumber;
}

// The shape of a format code such as "yyyy\"年\"m\"月\"d\"日\"" or "[$-F800]dddd, mmmm dd, yyyy": its
// first section, leaving out quoted texts, escaped characters and bracketed colours and locales. An "m"
// is a month unless hours or seconds are shown.
int formatCodeShape(const QString& code) {
    QString letters;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // [h], [mm], [ss]: elapsed time; other brackets hold colours and locales.
            if (!inside.isEmpty() && inside.count(inside.at(0)) == inside.size() &&
                QStringLiteral("hms").contains(inside.at(0)))
                letters += inside.at(0) == QLatin1Char('m') ? QLatin1Char('h') : inside.at(0);
            i = end < 0 ? code.size() : end;
        } else {
            letters += c.toLower();
        }
    }
    const bool time = letters.contains(QLatin1Char('h')) || letters.contains(QLatin1Char('s'));
    const bool date = letters.contains(QLatin1Char('y')) || letters.contains(QLatin1Char('d')) ||
                      (!time && letters.contains(QLatin1Char('m')));
    return (date ? ShowsDate : 0) | (time ? ShowsTime : 0) |
           (letters.contains(QLatin1Char('s')) ? ShowsSeconds : 0);
}

// A serial number of a date or time cell as text: days since the workbook's epoch, the fraction the time
// of day. Excel counts the 29th of February 1900 that never was, so its serials from 61 on are a day
// ahead. nullopt for a value that is no date.
std::optional<QString> serialText(const QString& value, int shape, bool date1904) {
    bool ok = false;
    const double serial = value.trimmed().toDouble(&ok);
    if (!ok || serial < 0 || serial > 2958466) // 9999-12-31
        return std::nullopt;
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qRound64((serial - double(days)) * 86400);
    if (seconds == 86400) {
        ++days;
        seconds = 0;
    }
    // Formatted by hand: QDate::toString() reads its format anew for every cell of a long list.
    QString text;
    if (shape & ShowsDate) {
        const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, days < 61 ? 31 : 30);
        int year = 0;
        int month = 0;
        int day = 0;
        epoch.addDays(days).getDate(&year, &month, &day);
        text = QString::asprintf("%04d-%02d-%02d", year, month, day);
    }
    if (shape & ShowsTime) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        const int hour = int(seconds / 3600);
        const int minute = int(seconds / 60 % 60);
        text += (shape & ShowsSeconds) ? QString::asprintf("%02d:%02d:%02d", hour, minute, int(seconds % 60))
                                       : QString::asprintf("%02d:%02d", hour, minute);
    }
    return text;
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

// Empties text, keeping its memory for the next text unless another string shares it. Most of a sheet's
// values (the numbers of shared texts, dates) are read and dropped.
void emptyKeepingMemory(QString& text) {
    if (text.isDetached())
        text.truncate(0);
    else
        text = QString();
}

// The text of the element the reader stands on, a cell's value, into value, as readElementText() reads
// it; the reader ends on the element's end.
void readValueText(QXmlStreamReader& xml, QString& value) {
    emptyKeepingMemory(value);
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isCharacters() || xml.isEntityReference())
            value += xml.text();
        else if (xml.isEndElement())
            return;
        else if (xml.isStartElement())
            xml.raiseError(QStringLiteral("Expected character data."));
    }
}

// What a cell holds, by its attribute t: a number unless it says otherwise.
enum class CellType { Number, Shared, Boolean, Error, Text };

CellType cellType(QStringView type) {
    if (type == QLatin1String("s"))
        return CellType::Shared;
    if (type == QLatin1String("b"))
        return CellType::Boolean;
    if (type == QLatin1String("e"))
        return CellType::Error;
    if (type == QLatin1String("str") || type == QLatin1String("inlineStr"))
        return CellType::Text;
    return CellType::Number;
}

// What a sheet's cells need beside the sheet: the workbook's shared texts and number formats.
struct SheetContext {
    const QStringList& shared;
    const QList<int>& cellFormats;
    bool date1904;
};

[[noreturn]] void heldTwice(const QString& what) {
    throw GuestTableError(
        QStringLiteral("工作表中%1出现了两次，不知道该用哪一个，文件可能已损坏，没有导入。").arg(what));
}

// Reads the rows of a sheet's XML into rows. Each row keeps no room to spare: a large sheet's rows are
// most of what an import holds. A row starts with room for as many cells as the row before.
void readSheet(QXmlStreamReader& xml, const SheetContext& context, GuestRows& rows, SkippedCells& skipped) {
    const QStringList& shared = context.shared;
    int row = -1;
    int column = -1;
    std::vector<bool> rowsSeen;    // by row
    std::vector<bool> columnsSeen; // of the row, by column
    QString value;                 // of the cell being read
    qsizetype rowLength = 0;       // of the last row read
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("row") && row >= 0 && row < rows.size()) {
            rows[row].squeeze();
            rowLength = rows[row].size();
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int number = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            if (ok && number > MaxGuestTableRows)
                tooManyRows();
            row = ok && number >= 1 ? number - 1 : row + 1;
            if (size_t(row) < rowsSeen.size() && rowsSeen[row])
                heldTwice(QStringLiteral("第 %1 行").arg(row + 1));
            if (size_t(row) >= rowsSeen.size())
                rowsSeen.resize(row + 1);
            rowsSeen[row] = true;
            columnsSeen.clear();
            column = -1;
        } else if (xml.name() == QLatin1String("c")) {
            // The attributes are taken out at once: a copy of them kept while the reader goes on would
            // make it copy its own for the next element, for every cell.
            int referenced = -1;
            CellType type = CellType::Number;
            int style = 0;
            {
                const QXmlStreamAttributes attributes = xml.attributes();
                referenced = referenceColumn(attributes.value(QLatin1String("r")));
                type = cellType(attributes.value(QLatin1String("t")));
                style = attributes.value(QLatin1String("s")).toInt();
            }
            column = referenced >= 0 ? referenced : column + 1;
            if (row < 0)
                row = 0;
            if (size_t(column) < columnsSeen.size() && columnsSeen[column])
                heldTwice(QStringLiteral("单元格 %1%2 ").arg(columnLetters(column)).arg(row + 1));
            if (size_t(column) >= columnsSeen.size())
                columnsSeen.resize(column + 1);
            columnsSeen[column] = true;
            emptyKeepingMemory(value);
            bool inlineText = false;
            bool hasValue = false;
            bool formula = false;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    readValueText(xml, value);
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    value = itemText(xml, QLatin1String("is"));
                    inlineText = true;
                } else {
                    formula = formula || xml.name() == QLatin1String("f");
                    xml.skipCurrentElement();
                }
            }
            checkXml(xml);
            if (formula && !hasValue && !inlineText) {
                ++skipped.formulasWithoutValue[column];
                continue;
            }
            if (type == CellType::Error) {
                ++skipped.errors[column];
                continue;
            }
            QString text;
            if (type == CellType::Shared) {
                bool ok = false;
                const int index = QStringView(value).trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    throw GuestTableError(NotWorkbookText);
                text = shared.at(index);
            } else if (type == CellType::Boolean) {
                text = QStringView(value).trimmed() == QLatin1String("1") ? QStringLiteral("TRUE")
                                                                          : QStringLiteral("FALSE");
            } else if (inlineText || type == CellType::Text) {
                text = value;
            } else {
                const int shape = context.cellFormats.value(style);
                const std::optional<QString> date =
                    shape == PlainNumber ? std::nullopt : serialText(value, shape, context.date1904);
                text = date ? *date : numberText(value.trimmed());
            }
            if (!text.isEmpty())
                setCell(rows, row, column, text, rowLength);
        }
    }
}

} // namespace

QString quotedValue(const QString& value) {
    if (value.size() <= QuotedValueChars)
        return value;
    return value.left(QuotedValueChars) + QStringLiteral("…");
}

GuestRows parseCsvRows(const QByteArray& bytes) {
    QString text;
    try {
        text = decodeGuestText(bytes);
    } catch (const TextDecodeError& error) {
        throw badText(error);
    }
    refuseMixedEncodings(bytes);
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
        if (workbook.isStartElement() && workbook.name() == QLatin1String("workbookPr")) {
            const QStringView value = workbook.attributes().value(QLatin1String("date1904"));
            date1904 = value == QLatin1String("1") || value == QLatin1String("true");
        }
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

    readXmlPart(zip, QStringLiteral("xl/sharedStrings.xml"), [this](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                sharedStrings << itemText(xml, QLatin1String("si"));
        }
    });

    // The number format of each cell style, for the dates among the numbers.
    if (std::optional<QByteArray> styles = readPart(zip, QStringLiteral("xl/styles.xml"))) {
        QHash<int, int> codeShapes;
        QXmlStreamReader xml(*styles);
        bool inCellStyles = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.name() == QLatin1String("cellXfs"))
                inCellStyles = xml.isStartElement();
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            const int id = attributes.value(QLatin1String("numFmtId")).toInt();
            if (xml.name() == QLatin1String("numFmt"))
                codeShapes.insert(id,
                                  formatCodeShape(attributes.value(QLatin1String("formatCode")).toString()));
            else if (inCellStyles && xml.name() == QLatin1String("xf"))
                cellFormats << codeShapes.value(id, builtInShape(id));
        }
        checkXml(xml);
    }
}

GuestRows GuestTableFile::rows(int sheet, SkippedCells* skipped) const {
    SkippedCells left;
    if (skipped)
        *skipped = left;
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
        refuseMixedEncodings(bytes);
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
    GuestRows read;
    const SheetContext context{sharedStrings, cellFormats, date1904};
    if (!readXmlPart(zip, sheetParts.at(sheet),
                     [&](QXmlStreamReader& xml) { readSheet(xml, context, read, left); }))
        throw GuestTableError(NotWorkbookText);
    if (skipped)
        *skipped = left;
    return read;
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
        if (name.isEmpty())
            continue;
        if (names.size() >= MaxGuests)
            tooManyGuests();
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
