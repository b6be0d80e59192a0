/*
 * Settles before a print whether a paper that the printer does not list may be sent all the same,
 * by asking the user or by taking the caller's word. Both ways start from CheckPaper and hand the
 * answer back through SetSendUnlistedPaper. The printer must therefore be set up for the card
 * first, which only the overload with a placement does itself.
 */
#include "PaperCheck.h"

#include "Dialogs.h"
#include "ProfileFile.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "TEmbedPrintEdit.h"

namespace {

// The settings key of a printer and paper: CUPS's queue names hold no '/'.
QString answerKey(const PrintDevice& printer, const PaperFit& fit) {
    // An index outside the list gives an empty name, so the key is then the slash and the paper.
    const int index = printer.PrinterIndex();
    const QString name =
        index >= 0 && index < printer.Printers().size() ? printer.Printers().at(index) : QString();
    return name + QLatin1Char('/') + fit.paper;
}

} // namespace

bool confirmCardPaper(PrintDevice& printer) {
    const PaperFit fit = printer.CheckPaper();
    if (fit.fits) {
        // Withdraws a permission that an earlier check may have left on this printer.
        printer.SetSendUnlistedPaper(false);
        return true;
    }
    const QString key = answerKey(printer, fit);
    bool send = settingToBool(ReadSetting(QString(), SettingKeys::UnlistedPaperSection, key, false), false);
    if (!send) {
        send = Dialogs::message(MessageKind::CautiousConfirmation, fit.problem + SendUnlistedPaperQuestion);
        // Only the answer to send is kept: a printer refused by mistake is asked about again.
        if (send) {
            try {
                WriteSetting(QString(), SettingKeys::UnlistedPaperSection, key, true);
            } catch (const ProfileWriteError& error) {
                // The print goes on with the user's answer; the question merely comes again next
                // time.
                qWarning("the answer for %s is not remembered: %s", qPrintable(key), error.what());
            }
        }
    }
    printer.SetSendUnlistedPaper(send);
    return send;
}

bool confirmCardPaper(PrintDevice& printer, QPageLayout::Orientation orientation,
                      const CardPlacement& placement) {
    setCardPaper(printer, orientation, placement);
    return confirmCardPaper(printer);
}

QString paperRefusal(PrintDevice& printer, bool sendAnyway) {
    const PaperFit fit = printer.CheckPaper();
    // Permission is given only for a paper that does not fit; sendAnyway with a listed paper
    // clears it.
    printer.SetSendUnlistedPaper(!fit.fits && sendAnyway);
    return fit.fits || sendAnyway ? QString() : fit.problem;
}
