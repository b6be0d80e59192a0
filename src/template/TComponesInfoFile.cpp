#include "TComponesInfoFile.h"

#include "TDM.h"

#include <QApplication>
#include <QCursor>

namespace {

// Null columns read as 0, empty or false.
int asInt(const Query& query, const QString& column) {
    return query.FieldByName(column).toInt();
}

bool asBool(const Query& query, const QString& column) {
    return query.FieldByName(column).toBool();
}

QString asText(const Query& query, const QString& column) {
    return query.FieldByName(column).toString();
}

// The hourglass for a scope, whichever way the scope is left.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TSaveMemoList TComponesInfoFile::LoadFromDatabase() const {
    // A statement that cannot run (a damaged file, a lost connection) must not look
    // like a template without items: the error, naming the statement, goes to the caller.
    Query query;
    query.Open(QStringLiteral("select * from ModItems where tabid=%1 order by id").arg(TabID));
    TSaveMemoList list;
    while (!query.Eof()) {
        auto record = std::make_unique<TSaveMemo>();
        record->x2 = asInt(query, QStringLiteral("x2"));
        record->y2 = asInt(query, QStringLiteral("y2"));
        record->Note = asText(query, QStringLiteral("Note"));
        record->x1 = asInt(query, QStringLiteral("x1"));
        record->y1 = asInt(query, QStringLiteral("y1"));
        record->Text = asText(query, QStringLiteral("Text"));
        record->Width = asInt(query, QStringLiteral("Width"));
        record->Height = asInt(query, QStringLiteral("Height"));
        record->FontName = asText(query, QStringLiteral("FontName"));
        record->FontSize = asInt(query, QStringLiteral("FontSize"));
        record->Hidden = asBool(query, QStringLiteral("Hidden"));
        record->FontUnderLine = asBool(query, QStringLiteral("FontUnderLine"));
        record->FontItalic = asBool(query, QStringLiteral("FontItalic"));
        record->FontBold = asBool(query, QStringLiteral("FontBold"));
        list.push_back(std::move(record));
        query.Next();
        QCoreApplication::processEvents();
    }
    return list;
}

void TComponesInfoFile::SaveToDatabase(const TSaveMemoList& List) const {
    const WaitCursor hourglass;
    // All records go in together: a crash half-way leaves the template as it was.
    // No window messages are handled while the write transaction is open, so
    // nothing else can reach the database in the middle of it.
    Transaction transaction;
    WriteToDatabase(List, transaction);
    transaction.commit();
}

void TComponesInfoFile::WriteToDatabase(const TSaveMemoList& List, const Transaction& transaction) const {
    Q_UNUSED(transaction) // the caller's: a record that cannot be written fails it whole
    for (const std::unique_ptr<TSaveMemo>& record : List) {
        try {
            // The note is bound as a value, so any quote in it is harmless.
            DM->qryTemp.Open(
                QStringLiteral("select * from ModItems where tabid=%1 and note=? order by id").arg(TabID),
                {record->Note});
            Query& row = DM->qryTemp;
            // A row removed since the template was read (by another computer, or a
            // copy of the templates) is not silently left out of the save.
            if (row.IsEmpty())
                throw DatabaseError(QStringLiteral("项目 %1 已不在数据库中").arg(record->Note).toStdString());
            row.First();
            row.Edit();
            row.SetField(QStringLiteral("x1"), record->x1);
            row.SetField(QStringLiteral("y1"), record->y1);
            row.SetField(QStringLiteral("x2"), record->x2);
            row.SetField(QStringLiteral("y2"), record->y2);
            row.SetField(QStringLiteral("note"), record->Note);
            row.SetField(QStringLiteral("text"), record->Text);
            row.SetField(QStringLiteral("width"), record->Width);
            row.SetField(QStringLiteral("height"), record->Height);
            row.SetField(QStringLiteral("fontname"), record->FontName);
            row.SetField(QStringLiteral("fontsize"), record->FontSize);
            row.SetField(QStringLiteral("fontUnderLine"), record->FontUnderLine ? 1 : 0);
            row.SetField(QStringLiteral("fontItalic"), record->FontItalic ? 1 : 0);
            row.SetField(QStringLiteral("fontBold"), record->FontBold ? 1 : 0);
            row.SetField(QStringLiteral("hidden"), record->Hidden ? 1 : 0);
            row.Post();
        } catch (const DatabaseError& error) {
            DM->qryTemp.Cancel();
            qWarning("item %s of template %d not saved: %s", qPrintable(record->Note), TabID, error.what());
            throw;
        }
    }
}
