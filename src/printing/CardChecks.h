#pragma once

#include "TEmbedPrintEdit.h"

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class PrintDevice;

// A text that a card would not print as it is meant to.
struct CardTextProblem {
    enum class Kind {
        OffCard,           // the text's cell does not lie wholly on the card
        FontSize,          // the item's font size is no size to print at
        MissingCharacters, // no installed font has these characters: they would print as boxes
    };
    Kind kind;
    QString item;   // the item's code
    QString guest;  // the guest of the card; empty when the text is the same on every card
    QString text;   // the text, or the line of a multi-line item
    QString detail; // MissingCharacters: the characters; otherwise the reason, in words

    bool operator==(const CardTextProblem&) const = default;
};

// The font sizes an item prints at, in points. Far larger fonts are not drawn at
// all (the font engines stop at 65535 pixels), and 1000 points (35 cm) already
// outgrow any card.
inline constexpr int MinPrintFontSize = 1;
inline constexpr int MaxPrintFontSize = 1000;

// Goes through the cards of a batch before the first one is printed: each card
// as plan prints it with texts (the item guestItem, when given, holding each name
// of names in turn; one card with texts as they are when names is empty), on a
// stand-in of printer that takes printer's resolution and margins, sets printer's
// orientation and paper, and measures the fonts as printer does, but prints
// nothing. The positions are the plan's own, so the check is exact. Returns the
// problems, each once:
// - a text whose cell (its advance by the font's height) is not wholly on the
//   card of placement.CardSizeMm;
// - a font size outside MinPrintFontSize to MaxPrintFontSize;
// - characters that no installed font has, fontconfig's fallback fonts included
//   as the painter uses them.
// Throws PrintError when printer cannot be measured.
QList<CardTextProblem> checkCards(PrintPlan& plan, PrintDevice& printer, const CardTexts& texts,
                                  const QString& guestItem, const QStringList& names,
                                  QPageLayout::Orientation orientation, const CardPlacement& placement);

// The problems of kind only.
QList<CardTextProblem> problemsOfKind(const QList<CardTextProblem>& problems, CardTextProblem::Kind kind);
