#pragma once

#include "TSaveMemo.h"

// Reads the item records of one template from ModItems and writes them back.
// It never inserts or deletes rows, and caches nothing.
class TComponesInfoFile {
public:
    explicit TComponesInfoFile(int templateId) : TabID(templateId) {}

    const int TabID;

    // Every item of the template, hidden ones included, in ascending id order.
    // Throws DatabaseError when a row cannot be read.
    TSaveMemoList LoadFromDatabase() const;

    // Writes each record to the first row of the template with its Note. A record
    // without a row, or one that fails, is skipped; the others are still written.
    void SaveToDatabase(const TSaveMemoList& List) const;
};
