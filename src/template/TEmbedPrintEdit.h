#pragma once

#include "TComponesInfoFile.h"
#include "TSaveMemo.h"

#include <QPageLayout>
#include <memory>

class ItemScrollBox;

// Base of the template surfaces: knows the scroll box whose controls are the items.
class TComponeMove {
public:
    explicit TComponeMove(ItemScrollBox* hostBox) : HostBox(hostBox) {}
    virtual ~TComponeMove() = default;

    ItemScrollBox* const HostBox;
};

// The template surface: loads a template's item records and lays the scroll
// box's controls out from them — place, size, font, visibility — marking each
// control it lays out with tag 99. It creates no controls.
class TEmbedPrintEdit : public TComponeMove {
public:
    static constexpr int LaidOutTag = 99;

    // Loads the records of template TabID and lays out the controls. Throws
    // DatabaseError when the records cannot be read.
    TEmbedPrintEdit(ItemScrollBox* hostBox, int TabID);
    // Lays out the controls from records already loaded for template TabID.
    TEmbedPrintEdit(ItemScrollBox* hostBox, int TabID, TSaveMemoList records);

    // Position of the first record whose Note, trimmed, equals Name, trimmed
    // (letter case counts); -1 when none, and always while a template is saved.
    int IndexOfItem(const QString& Name) const;

    // Prints the texts of the laid-out, visible controls as one job of one page on
    // the current printer. On a printer error the job is aborted and the error
    // (PrintError) passed on.
    void PrintSheet(QPageLayout::Orientation Orientation);
    // Writes the records back to the database.
    void SaveItems();

    static inline const QString JobTitlePrefix = QStringLiteral("快递面单");

    const std::unique_ptr<TComponesInfoFile> ItemStore;
    TSaveMemoList ItemRecords;

private:
    void LayOut();
};

// Text with blanks and control characters (codes up to 32) removed from both ends.
QString trimBlanks(const QString& name);
