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

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <exception>

namespace {

// The wording remembered for an item code.
QString stored(const QString& code) {
    const WordingItem* entry = wordingItem(code);
    Q_ASSERT(entry && !entry->key.isEmpty());
    return ReadSetting(QString(), SettingKeys::WordingSection, entry->key, QString()).toString();
}

// Replaces a combo box's list and keeps the text it shows.
void setList(QComboBox* combo, const QStringList& entries) {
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

QString textOf(const QWidget* control) {
    return control && holdsWording(control) ? controlText(control) : QString();
}

void setText(QWidget* control, const QString& text) {
    if (control && holdsWording(control))
        setControlText(control, text);
}

void setIfEmpty(QWidget* control, const QString& text) {
    if (textOf(control).isEmpty())
        setText(control, text);
}

QComboBox* asCombo(QWidget* control) {
    return qobject_cast<QComboBox*>(control);
}

QLineEdit* asEdit(QWidget* control) {
    return qobject_cast<QLineEdit*>(control);
}

} // namespace

QWidget* TfrmMain::item(const QString& code) const {
    return ScrollBox->findComponent(code);
}

QString TfrmMain::DatePartText(const QString& number) const {
    return chkBigDate->isChecked() ? ToChineseUpperDigits(number) : number;
}

void TfrmMain::fillNumberList(const QString& code, int thisYear) {
    const WordingItem* entry = wordingItem(code);
    Q_ASSERT(entry && !entry->list.isEmpty());
    if (QComboBox* combo = asCombo(item(code)))
        setList(combo, numberList(entry->list.first(thisYear), entry->list.last(thisYear),
                                  [this](const QString& n) { return DatePartText(n); }));
}

void TfrmMain::FillItemDefaults() {
    const QDateTime now = DM->CurrentDateTime(QStringLiteral("hh:mm:ss"));
    const QDate today = now.date();
    const QString yyyy = today.toString(QStringLiteral("yyyy"));
    const QString mm = today.toString(QStringLiteral("MM"));
    const QString dd = today.toString(QStringLiteral("dd"));

    // The date items keep what they show (a date typed or chosen stays whole when another template
    // opens), else what was remembered, else today.
    const auto fillDatePart = [this](const QString& code, const QString& todays) {
        QWidget* control = item(code);
        if (!control || !textOf(control).isEmpty())
            return;
        QString remembered = stored(code);
        // Earlier runs spelt the twelfth lunar month wrongly.
        if (code == QLatin1String("NMOON"))
            remembered.replace(QStringLiteral("蜡"), QStringLiteral("腊"));
        setText(control, remembered.isEmpty() ? todays : remembered);
    };
    for (const QString& code : {QStringLiteral("YEAR"), QStringLiteral("YEAR1"), QStringLiteral("GMOON"),
                                QStringLiteral("GDAY"), QStringLiteral("NMOON"), QStringLiteral("NDAY")})
        if (item(code))
            fillNumberList(code, today.year());
    if (QComboBox* combo = asCombo(item(QStringLiteral("XQ")))) {
        QStringList days = numberList(1, 6, ToChineseUpperDigits);
        days << QStringLiteral("日");
        setList(combo, days);
    }
    fillDatePart(QStringLiteral("YEAR"), yyyy);
    fillDatePart(QStringLiteral("YEAR1"), yyyy);
    fillDatePart(QStringLiteral("GMOON"), mm);
    fillDatePart(QStringLiteral("GDAY"), dd);
    fillDatePart(QStringLiteral("NMOON"), LunarMonthText(today));
    fillDatePart(QStringLiteral("NDAY"), LunarDayText(today));
    fillDatePart(QStringLiteral("XQ"), WeekdayText(today));
    if (QComboBox* yqr = asCombo(item(QStringLiteral("YQR"))))
        setIfEmpty(yqr, stored(QStringLiteral("YQR")));
    for (const QString& code :
         {QStringLiteral("ADDR1"), QStringLiteral("ADDR1QY"), QStringLiteral("XL"), QStringLiteral("XN")}) {
        if (QLineEdit* edit = asEdit(item(code)))
            setIfEmpty(edit, stored(code));
    }
    if (QComboBox* sd = asCombo(item(QStringLiteral("SD")))) {
        setList(sd, {QStringLiteral("凌晨"), QStringLiteral("上午"), QStringLiteral("中午"),
                     QStringLiteral("下午"), QStringLiteral("晚上")});
        setText(sd, stored(QStringLiteral("SD")));
    }
    if (QWidget* hour = item(QStringLiteral("HOUR"))) {
        fillNumberList(QStringLiteral("HOUR"), today.year());
        if (asCombo(hour))
            setText(hour, stored(QStringLiteral("HOUR")));
    }
    if (QWidget* minute = item(QStringLiteral("MINUTE"))) {
        fillNumberList(QStringLiteral("MINUTE"), today.year());
        if (asCombo(minute))
            setText(minute, stored(QStringLiteral("MINUTE")));
    }
    if (QComboBox* zxys = asCombo(item(QStringLiteral("ZXYS"))); zxys && textOf(zxys).isEmpty()) {
        const QString verb = stored(QStringLiteral("ZXYS"));
        setText(zxys, verb.isEmpty() ? QStringLiteral("举行") : verb);
    }
    for (int i = 1; i <= 4; ++i) {
        if (QLineEdit* edit = asEdit(item(QStringLiteral("QT%1").arg(i))))
            setIfEmpty(edit, stored(QStringLiteral("QT%1").arg(i)));
    }
    for (const auto& [code, word] : {std::pair{QStringLiteral("XIE"), QStringLiteral("携")},
                                     std::pair{QStringLiteral("YUE"), QStringLiteral("月")},
                                     std::pair{QStringLiteral("RI"), QStringLiteral("日")},
                                     std::pair{QStringLiteral("DIAN"), QStringLiteral("点")},
                                     std::pair{QStringLiteral("FEN"), QStringLiteral("分")}}) {
        if (QLineEdit* edit = asEdit(item(code)))
            setIfEmpty(edit, word);
    }
    for (const auto& [code, text] :
         {std::pair{QStringLiteral("YEAR0"), yyyy}, std::pair{QStringLiteral("MOON0"), mm},
          std::pair{QStringLiteral("DAY0"), dd}}) {
        if (QWidget* control = item(code))
            setText(control, text);
    }
}

void TfrmMain::SetWeddingDate(const QDate& date) {
    if (LunarDateCode(date) == 0) {
        qWarning("no wedding date outside the lunar calendar's years: %s",
                 qPrintable(date.toString(Qt::ISODate)));
        return;
    }
    // The Gregorian parts as their lists spell them, so they follow the date switch; the lunar parts by their
    // names, as the fill writes them, which keep a leap month; the weekday as always in upper case.
    const QString year = DatePartText(QString::number(date.year()));
    for (const auto& [code, text] :
         {std::pair{QStringLiteral("YEAR"), year}, std::pair{QStringLiteral("YEAR1"), year},
          std::pair{QStringLiteral("GMOON"), DatePartText(QString::number(date.month()))},
          std::pair{QStringLiteral("GDAY"), DatePartText(QString::number(date.day()))},
          std::pair{QStringLiteral("NMOON"), LunarMonthText(date)},
          std::pair{QStringLiteral("NDAY"), LunarDayText(date)},
          std::pair{QStringLiteral("XQ"), WeekdayText(date)}})
        setText(item(code), text);
}

std::optional<QDate> TfrmMain::cardDate() const {
    const auto number = [this](const QString& code) -> std::optional<int> {
        const QWidget* control = item(code);
        return control ? dateItemNumber(code, textOf(control).trimmed()) : std::nullopt;
    };
    std::optional<int> year = number(QStringLiteral("YEAR"));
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
    if (!date || *date >= Clock::now().date())
        return true;
    return DM->ShowMessageBox(
        PastDateText.arg(
            QStringLiteral("%1年%2月%3日").arg(date->year()).arg(date->month()).arg(date->day())),
        3);
}

void TfrmMain::StoreItemTexts() {
    for (const WordingItem& wording : WordingItems) {
        if (wording.key.isEmpty())
            continue;
        QWidget* control = item(wording.code);
        const bool ofItsKind =
            wording.kind == WordingKind::Combo ? asCombo(control) != nullptr : asEdit(control) != nullptr;
        if (!ofItsKind)
            continue;
        const QString text = textOf(control);
        if (!text.isEmpty())
            WriteSetting(QString(), SettingKeys::WordingSection, wording.key, text);
    }
}

void TfrmMain::wordingChanged() {
    // Before the start-up step the controls only take their first texts.
    if (timDataInit->isActive() || !shown)
        return;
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
        wordingWarned = true;
        DM->ShowMessageBox(SettingsNotSavedText + QString::fromUtf8(error.what()), 0);
    }
}

void TfrmMain::chkBigDateClick() {
    WriteSetting(QString(), SettingKeys::MainSection, SettingKeys::BigDate, chkBigDate->isChecked());
    try {
        const int year = Clock::now().date().year();
        for (const WordingItem& wording : WordingItems) {
            if (!wording.list.isEmpty())
                fillNumberList(wording.code, year);
        }
    } catch (const std::exception& error) {
        // The setting is written; a list that could not be rebuilt stays as it was.
        qWarning("the date lists are not rebuilt: %s", error.what());
    }
}
