#pragma once

#include "PrintBatch.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

// A batch of the main window: the card plan it prints from, the run, and for each card the guest entry
// it was printed for (an entry removed from the list meanwhile is left out) and whether the card went
// into the record.
struct WindowBatch {
    std::unique_ptr<PrintPlan> plan;
    std::unique_ptr<BatchRun> run;
    QStringList guests;
    QList<QPersistentModelIndex> entries;
    QList<bool> recorded;
    QString printer;
    // The parts of the window the batch made unusable while it sends.
    QList<QPointer<QWidget>> disabled;
    bool sendingDone = false;

    ~WindowBatch() {
        run.reset(); // before the plan it prints from
    }
    WindowBatch() = default;
    WindowBatch(const WindowBatch&) = delete;
    WindowBatch& operator=(const WindowBatch&) = delete;
};
