#pragma once

#include "Printer.h"

#include <QPageLayout>
#include <QString>

struct CardPlacement;

// Before the first card of a print: whether the printer can take the card's paper. Drivers do not
// always tell the truth here (some print a size they do not list), so the window asks the user, who
// may send the card's own size anyway; the command line refuses unless told.

// The question's text after the printer's problem.
inline const QString SendUnlistedPaperQuestion = QStringLiteral(
    "\r\r仍按这个尺寸发送吗？有的打印机能打印它没有列出的尺寸；不能的话，请柬会印错位置或不打印。"
    "\r选“取消”不打印：可在单张打印向导的“纸张”中改选打印机的标准纸，把请柬放在纸的左上角打印。");

// When the printer does not list the paper its next jobs ask for (as the caller set them up), asks the
// user whether to send it anyway, No being the default; a Yes is remembered for that printer and paper
// in the settings and not asked again. Tells the printer the answer. True to go on printing.
bool confirmCardPaper(PrintDevice& printer);
// The same after telling the printer the card's orientation, size and sheet, as its jobs do.
bool confirmCardPaper(PrintDevice& printer, QPageLayout::Orientation orientation,
                      const CardPlacement& placement);

// The word of the commands' --paper that sends the card's own size even to a printer that does not
// list it; any other word names a standard sheet.
inline const QString CardPaperWord = QStringLiteral("card");
// For a print without a user: what stops it before the first card, the printer's problem with the
// paper (as the caller set it up); empty when it may go on. `sendAnyway` (--paper card) sends the
// card's own size all the same. Tells the printer the answer.
QString paperRefusal(PrintDevice& printer, bool sendAnyway);
