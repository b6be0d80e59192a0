// The wording items of the main window: their drop-down lists, their default
// texts, the date switch, and the wording remembered between runs.
#include "Clock.h"
#include "Controls.h"
#include "ItemScrollBox.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "TDM.h"
#include "TfrmMain.h"
#include "dateitems.h"
#include "lunar.h"
#include "numerals.h"
#include "vocabulary.h"
#include "wordingfill.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <exception>

namespace {

// Replaces a combo box's list and keeps the text it shows.
void setList(QComboBox* combo, const QStringList& entries) {
    // Taken first, because clearing an editable combo box empties its text too. Filling an empty
    // box selects its first entry, so the selection is undone before the text is put back; in
    // another order the first entry or nothing would show.
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(entries);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

// Wording is held by edits and combo boxes; other kinds of control are left alone.
bool holdsWording(const QWidget* control) {
    const ControlKind kind = controlKind(control);
    return kind == ControlKind::Edit || kind == ControlKind::Combo;
}

// A missing control and one of another kind both give an empty text, so callers need not test for
// either.
QString textOf(const QWidget* control) {
    return control && holdsWording(control) ? controlText(control) : QString();
}

void setText(QWidget* control, const QString& text) {
    if (control && holdsWording(control))
        setControlText(control, text);
}

// Gives null for a null control as well as for one of another class.
QComboBox* asCombo(QWidget* control) {
    return qobject_cast<QComboBox*>(control);
}

QLineEdit* asEdit(QWidget* control) {
    return qobject_cast<QLineEdit*>(control);
}

} // namespace

QString TfrmMain::RememberedWording(const QString& code) {
    return rememberedWording(code);
}

QWidget* TfrmMain::item(const QString& code) const {
    return ScrollBox->findComponent(code);
}

QString TfrmMain::DatePartText(const QString& number) const {
    return datePartText(number, chkBigDate->isChecked());
}

// Does nothing when the item is absent or is no combo box. The check box decides how the numbers
// are written.
void TfrmMain::fillNumberList(const QString& code, int thisYear) {
    if (QComboBox* combo = asCombo(item(code)))
        setList(combo, numberListOf(code, thisYear, chkBigDate->isChecked()));
}

// Runs in two steps: the drop-down lists are rebuilt, then the default or remembered texts are
// laid over the items. One date serves both, so lists and texts agree even around midnight.
void TfrmMain::FillItemDefaults() {
    const QDate today = DM->CurrentDateTime(QStringLiteral("hh:mm:ss")).date();

    // The lists first: each keeps the text it shows.
    for (const QString& code :
         {QStringLiteral("YEAR"), QStringLiteral("YEAR1"), QStringLiteral("GMOON"), QStringLiteral("GDAY"),
          QStringLiteral("NMOON"), QStringLiteral("NDAY"), QStringLiteral("HOUR"), QStringLiteral("MINUTE")})
        fillNumberList(code, today.year());
    if (QComboBox* combo = asCombo(item(QStringLiteral("XQ"))))
        setList(combo, weekdayList());
    if (QComboBox* sd = asCombo(item(QStringLiteral("SD"))))
        setList(sd, {QStringLiteral("凌晨"), QStringLiteral("上午"), QStringLiteral("中午"),
                     QStringLiteral("下午"), QStringLiteral("晚上")});

    for (const WordingFill& fill : wordingFills(today, RememberedWording)) {
        QWidget* control = item(fill.code);
        // A fill meant for an edit or a combo box is skipped when the item is of another kind; any
        // other target just needs the control to exist.
        const bool ofItsKind = fill.target == FillTarget::Edit    ? asEdit(control) != nullptr
                               : fill.target == FillTarget::Combo ? asCombo(control) != nullptr
                                                                  : control != nullptr;
        // A fill with keepsShown goes into an empty item only: an item already showing a text
        // keeps it, while a fill without the flag replaces it.
        if (ofItsKind && !(fill.keepsShown && !textOf(control).isEmpty()))
            setText(control, fill.text);
    }
}

void TfrmMain::SetWeddingDate(const QDate& date) {
    const QList<std::pair<QString, QString>> texts = weddingDateTexts(date, chkBigDate->isChecked());
    // No texts means the date cannot be converted; the items then keep what they show, rather than
    // being half changed.
    if (texts.isEmpty()) {
        qWarning("no wedding date outside the lunar calendar's years: %s",
                 qPrintable(date.toString(Qt::ISODate)));
        return;
    }
    for (const auto& [code, text] : texts)
        setText(item(code), text);
}

// Reads the date back from the items' texts. Nothing is returned when a part is missing or is no
// number, or when the parts make no real day, such as month 2 with day 30.
std::optional<QDate> TfrmMain::cardDate() const {
    const auto number = [this](const QString& code) -> std::optional<int> {
        const QWidget* control = item(code);
        return control ? dateItemNumber(code, textOf(control).trimmed()) : std::nullopt;
    };
    std::optional<int> year = number(QStringLiteral("YEAR"));
    // YEAR1 stands in when YEAR is absent or holds no readable number.
    if (!year)
        year = number(QStringLiteral("YEAR1"));
    const std::optional<int> month = number(QStringLiteral("GMOON"));
    const std::optional<int> day = number(QStringLiteral("GDAY"));
    if (!year || !month || !day || !QDate(*year, *month, *day).isValid())
        return std::nullopt;
    return QDate(*year, *month, *day);
}

bool TfrmMain::confirmDateNotPast() {
    const std::optional<QDate> date = cardDate();
    // Without a readable date there is nothing to ask about, and today's date still passes; only
    // an earlier day brings up the question, whose answer is returned.
    if (!date || *date >= Clock::now().date())
        return true;
    return DM->ShowMessageBox(
        PastDateText.arg(
            QStringLiteral("%1年%2月%3日").arg(date->year()).arg(date->month()).arg(date->day())),
        3);
}

void TfrmMain::StoreItemTexts() {
    for (const WordingItem& wording : WordingItems) {
        // An item without a key is not remembered between runs.
        if (wording.key.isEmpty())
            continue;
        QWidget* control = item(wording.code);
        const bool ofItsKind =
            wording.kind == WordingKind::Combo ? asCombo(control) != nullptr : asEdit(control) != nullptr;
        if (!ofItsKind)
            continue;
        const QString text = textOf(control);
        // An emptied item is not written, so the wording stored for it earlier stays in the
        // settings.
        if (!text.isEmpty())
            WriteSetting(QString(), SettingKeys::WordingSection, wording.key, text);
    }
}

void TfrmMain::wordingChanged() {
    // Before the start-up step the controls only take their first texts.
    if (timDataInit->isActive() || !shown)
        return;
    // Starting a running timer begins its delay anew, so quick typing does not store the wording
    // at each key.
    timSaveWording->start();
}

void TfrmMain::storeWordingNow() {
    try {
        StoreItemTexts();
    } catch (const std::exception& error) {
        // Said once; closing says it again if it still fails then.
        if (wordingWarned) {
            qWarning("the wording is not remembered: %s", error.what());
            return;
        }
        // Set before the box opens, so a further failure is logged and opens no second one.
        wordingWarned = true;
        DM->ShowMessageBox(SettingsNotSavedText + QString::fromUtf8(error.what()), 0);
    }
}

void TfrmMain::chkBigDateClick() {
    // Written outside the try: if this throws, the caller gets the exception and no list is
    // rebuilt.
    WriteSetting(QString(), SettingKeys::MainSection, SettingKeys::BigDate, chkBigDate->isChecked());
    try {
        const int year = Clock::now().date().year();
        for (const WordingItem& wording : WordingItems) {
            // Items with a number list are rebuilt in the chosen style; the text each one shows
            // stays as it was, since setList puts it back.
            if (!wording.list.isEmpty())
                fillNumberList(wording.code, year);
        }
    } catch (const std::exception& error) {
        // The setting is written; a list that could not be rebuilt stays as it was.
        qWarning("the date lists are not rebuilt: %s", error.what());
    }
}
