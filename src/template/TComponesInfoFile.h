#pragma once

#include "TSaveMemo.h"

class Transaction;

// Reads the item records of one template from ModItems and writes them back.
// It never inserts or deletes rows, and caches nothing.
class TComponesInfoFile {
public:
    explicit TComponesInfoFile(int templateId) : TabID(templateId) {}

    const int TabID;

    // Every item of the template, hidden ones included, in ascending id order.
    // Throws DatabaseError, naming the statement, when the rows cannot be read.
    TSaveMemoList LoadFromDatabase() const;
    // Records of rows already read.
    static TSaveMemoList toRecords(const std::vector<TemplateItemRow>& rows);

    // Writes each record to the first row of the template with its Note, all in one
    // transaction: all of them or none. Throws DatabaseError when a record has no
    // row (it was removed since it was read) or cannot be written, or when the
    // transaction cannot begin or commit (a locked or read-only database): then
    // nothing is written. The records are only read.
    void SaveToDatabase(const TSaveMemoList& List) const;
    // The same writes inside the caller's open transaction, which commits them
    // together with its other changes. Throws DatabaseError at the first record
    // that cannot be written; the caller then rolls the transaction back.
    void WriteToDatabase(const TSaveMemoList& List, const Transaction& transaction) const;
};
