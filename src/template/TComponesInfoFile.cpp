#include "TComponesInfoFile.h"

#include "TDM.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// The hourglass for a scope, whichever way the scope is left.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TSaveMemoList TComponesInfoFile::LoadFromDatabase() const {
    // A statement that cannot run (a damaged file, a lost connection) must not look
    // like a template without items: the error, naming the statement, goes to the caller.
    // No window messages are handled while the rows are read: a handler that opened
    // another template would find this one half-loaded.
    return toRecords(TemplateTables().readItems(TabID));
}

TSaveMemoList TComponesInfoFile::toRecords(const std::vector<TemplateItemRow>& rows) {
    TSaveMemoList list;
    list.reserve(rows.size());
    for (const TemplateItemRow& row : rows)
        list.push_back(std::make_unique<TSaveMemo>(row));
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
    const TemplateTables tables;
    for (const std::unique_ptr<TSaveMemo>& record : List) {
        try {
            tables.writeItemLayout(TabID, *record, transaction);
        } catch (const DatabaseError& error) {
            qWarning("item %s of template %d not saved: %s", qPrintable(record->Note), TabID, error.what());
            throw;
        }
    }
}
