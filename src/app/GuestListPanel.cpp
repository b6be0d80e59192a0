/*
 * Shows the guest list with its buttons and keeps the names in the list file. User actions and
 * imports change the model, whose signals start a delayed save; load() must run first, since
 * changes before it are not saved. A fingerprint of the file, taken at loading and after each
 * write, tells whether another program has changed it, in which case this window's names go to a
 * separate copy until closing asks. A file that could not be read at loading is never written.
 * Check marks and cards are left to InviteeRecord, which works on the same model.
 */
#include "GuestListPanel.h"

#include "AppState.h"
#include "Dialogs.h"
#include "GuestListFile.h"
#include "GuestListModel.h"
#include "GuestTableFile.h"
#include "InviteeRecord.h"
#include "TDM.h"
#include "TEmbedPrintEdit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The first rows an import shows.
constexpr int PreviewRows = 20;

QString listFilePath() {
    return SystemInfomation.AppPath + GuestListFileName;
}

QString keptCopyPath() {
    return SystemInfomation.AppPath + GuestListKeptCopyName;
}

// A fingerprint of the list file: its content's digest, or nothing when there is no file. A file that
// cannot be read has the reason as its fingerprint, so it never matches what was read before.
QByteArray listFileFingerprint() {
    // No file gives an empty array, while an empty file gives a digest, so the two differ. A file
    // that appears after a start without one therefore counts as changed.
    try {
        return QCryptographicHash::hash(readRegularFile(listFilePath(), DataFileLimit),
                                        QCryptographicHash::Sha256);
    } catch (const FileReadError& error) {
        if (error.problem() == FileReadError::Problem::Missing)
            return {};
        return error.what();
    }
}

// The columns, first row with text and name header are worked out from all rows, though only the
// first PreviewRows are passed on. Without a name header the defaults of ColumnPreview stand.
ColumnPreview previewOf(const GuestRows& rows) {
    ColumnPreview preview;
    preview.rows = rows.mid(0, PreviewRows);
    preview.columns = columnCount(rows);
    preview.firstRow = firstRowWithText(rows);
    if (const std::optional<NameHeader> header = findNameHeader(rows)) {
        preview.column = header->column;
        preview.headerRow = header->row;
    }
    return preview;
}

// "“张三”、“李四”已在名单中。…", naming at most ten, each cut to a length a message can show.
QString alreadyListedText(const QStringList& names) {
    constexpr int Named = 10;
    QStringList quoted;
    for (const QString& name : names.mid(0, Named))
        quoted << QStringLiteral("“%1”").arg(quotedValue(name));
    QString text = quoted.join(QStringLiteral("、"));
    // The number is the total, not the rest: with 12 names, ten are quoted and "等 12 人" follows.
    if (names.size() > Named)
        text += QStringLiteral("等 %1 人").arg(names.size());
    return GuestListPanel::ImportDuplicatesText.arg(text);
}

// "\r所选的列中有 2 个错误值（如 #N/A、#REF!），这些单元格没有导入。": the cells of the column left out
// of the names, after a line break; empty when there are none.
QString skippedCellsText(const SkippedCells& skipped, int column) {
    // A column without an entry yields 0, which adds no part.
    QStringList parts;
    if (const int errors = skipped.errors.value(column))
        parts << GuestListPanel::ImportErrorCellsText.arg(errors);
    if (const int formulas = skipped.formulasWithoutValue.value(column))
        parts << GuestListPanel::ImportFormulaCellsText.arg(formulas);
    if (parts.isEmpty())
        return {};
    return QStringLiteral("\r") + GuestListPanel::ImportSkippedText.arg(parts.join(QStringLiteral("，")));
}

// Draws a guest as usual, with the mark of its last card at the right.
class MarkDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The usual painting comes first, because its background would cover the mark. The painter is
    // shared with the other rows, so font and pen are put back afterwards.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString mark = guestMarkText(index.data(GuestListModel::CardsRole).value<QList<SentCard>>());
        if (mark.isEmpty())
            return;
        painter->save();
        QFont font = option.font;
        // Three quarters of the row font's height, but at least 9 pixels: a height of 16 gives 12,
        // while 10 would give 7 and is raised to 9.
        font.setPixelSize(qMax(9, option.fontMetrics.height() * 3 / 4));
        painter->setFont(font);
        const bool printed = mark.startsWith(QStringLiteral("✓"));
        // The selection comes first, since the fixed colours could be hard to read on the
        // highlight. Signs other than "✓" share one colour.
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                        : printed                             ? QColor(0x20, 0x80, 0x20)
                                                              : QColor(0xC0, 0x60, 0x00));
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, mark);
        painter->restore();
    }
};

// The owner becomes the button's parent and deletes it. The tip also serves as the spoken
// description.
QPushButton* makeButton(QWidget* owner, const char* name, const QString& caption, const QString& tip) {
    auto* button = new QPushButton(caption, owner);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumWidth(40);
    button->setToolTip(tip);
    button->setAccessibleName(caption);
    button->setAccessibleDescription(tip);
    return button;
}

} // namespace

// The order of construction matters: the model exists before the view and the record that use it,
// and the change signals are connected once the save timer is there.
GuestListPanel::GuestListPanel(QWidget* parent) : QGroupBox(QStringLiteral("受邀人列表"), parent) {
    setObjectName(QStringLiteral("grpGuests"));
    setFixedWidth(226);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    guestList = new GuestListModel(this);
    // setData() of the model calls this when a name is edited in the list, so the questions about
    // it are asked here, not in the model.
    guestList->setNameCheck([this](int row, const QString& typed) { return acceptName(row, typed); });
    SYRList = new QListView(this);
    SYRList->setObjectName(QStringLiteral("SYRList"));
    SYRList->setModel(guestList);
    // A view does not take ownership of its delegate; the parent given here deletes it.
    SYRList->setItemDelegate(new MarkDelegate(SYRList));
    // Every row is as high as the first: a long list is laid out without measuring each name.
    SYRList->setUniformItemSizes(true);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    SYRList->setFont(font);
    SYRList->setSelectionMode(QAbstractItemView::SingleSelection);
    SYRList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    SYRList->setToolTip(
        QStringLiteral("勾选的亲友在批量打印时各打印一张请柬；单击把名字填到请柬上，双击修改名字"));
    SYRList->setAccessibleName(QStringLiteral("受邀人列表"));
    layout->addWidget(SYRList, 1);
    lblGuestCount = new QLabel(this);
    lblGuestCount->setObjectName(QStringLiteral("lblGuestCount"));
    // "…，打印中 S 人" while the printer has cards: the line wraps rather than being cut off.
    lblGuestCount->setWordWrap(true);
    layout->addWidget(lblGuestCount);
    guestRecord = new InviteeRecord(guestList, lblGuestCount);

    strip = new QHBoxLayout;
    chkSelect = new QCheckBox(QStringLiteral("全选/取消全选"), this);
    chkSelect->setObjectName(QStringLiteral("chkSelect"));
    chkSelect->setToolTip(QStringLiteral("勾选或取消勾选所有亲友"));
    chkSelect->setAccessibleName(QStringLiteral("全选/取消全选"));
    strip->addWidget(chkSelect);
    // The stretch keeps the check box at the left; what addToStrip() adds later ends up at the
    // right.
    strip->addStretch(1);
    layout->addLayout(strip);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    btnAdd = makeButton(this, "btnAdd", QStringLiteral("添加"), QStringLiteral("在列表末尾添加一位亲友"));
    btnImport = makeButton(this, "btnImport", QStringLiteral("导入"),
                           QStringLiteral("从文本文件（每行一个名字）或表格（.csv、.xlsx）导入亲友"));
    btnDel = makeButton(this, "btnDel", QStringLiteral("删除"), QStringLiteral("删除选中的亲友"));
    btnClear = makeButton(this, "btnClear", QStringLiteral("清空"), QStringLiteral("删除所有亲友"));
    for (QPushButton* button : {btnAdd, btnImport, btnDel, btnClear})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    saveTimer = new QTimer(this);
    saveTimer->setObjectName(QStringLiteral("timSaveGuests"));
    // Single shot, and each change starts it anew, so a run of quick changes is saved once,
    // SaveDelayMs after the last.
    saveTimer->setSingleShot(true);
    saveTimer->setInterval(SaveDelayMs);
    connect(saveTimer, &QTimer::timeout, this, &GuestListPanel::saveNow);
    // Filling the list in load() must not count as a change by the user, and before the first load
    // there is nothing to compare with the file.
    const auto changed = [this] {
        if (loaded && !loading)
            saveTimer->start();
    };
    connect(guestList, &QAbstractItemModel::dataChanged, this, changed);
    connect(guestList, &QAbstractItemModel::rowsInserted, this, changed);
    connect(guestList, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(guestList, &QAbstractItemModel::modelReset, this, changed);

    connect(btnAdd, &QPushButton::clicked, this, &GuestListPanel::add);
    connect(btnImport, &QPushButton::clicked, this, &GuestListPanel::importFile);
    connect(btnDel, &QPushButton::clicked, this, &GuestListPanel::removeSelected);
    connect(btnClear, &QPushButton::clicked, this, &GuestListPanel::clear);
    // toggled also fires when the program sets the box, which is why load() blocks the signal.
    connect(chkSelect, &QCheckBox::toggled, this, &GuestListPanel::checkAll);
    connect(SYRList, &QListView::clicked, this, [this] {
        // A null name means that no row is selected.
        if (const QString name = selectedName(); !name.isNull())
            emit nameClicked(name);
    });
}

// The panel becomes the widget's parent and with that its owner.
void GuestListPanel::addToStrip(QWidget* widget) {
    widget->setParent(this);
    strip->addWidget(widget);
}

QStringList GuestListPanel::names() const {
    return guestList->names();
}

// The current row can remain after its selection is gone, so both are asked; -1 means nothing is
// selected.
int GuestListPanel::selectedRow() const {
    const QModelIndex current = SYRList->currentIndex();
    return current.isValid() && SYRList->selectionModel()->isSelected(current) ? current.row() : -1;
}

QString GuestListPanel::selectedName() const {
    const int row = selectedRow();
    return row < 0 ? QString() : guestList->guest(row).name;
}

void GuestListPanel::add() {
    // A cancelled question becomes an empty string and ends like a blank answer: nothing is added.
    const QString name =
        trimBlanks(Dialogs::inputText(AddInviteeTitle, AddInviteePrompt, QString()).value_or(QString()));
    if (name.isEmpty())
        return;
    if (names().contains(name) && !DM->ShowMessageBox(DuplicateText.arg(quotedValue(name)), 3))
        return;
    guestList->append({name});
}

// Called by the model before it stores an edited name; nullopt makes it keep the old one.
std::optional<QString> GuestListPanel::acceptName(int row, const QString& typed) {
    const QString name = trimBlanks(typed);
    if (name.isEmpty())
        return std::nullopt;
    bool taken = false;
    // The guest's own row is left out. Typing "张三 " over "张三" trims to the same name and must not
    // be reported as a duplicate of itself.
    for (int other = 0; other < guestList->count() && !taken; ++other)
        taken = other != row && guestList->guest(other).name == name;
    // A duplicate the user does not want keeps the old name.
    if (taken && !DM->ShowMessageBox(EditDuplicateText.arg(quotedValue(name)), 3))
        return std::nullopt;
    return name;
}

void GuestListPanel::importFile() {
    const QString path = Dialogs::openFileName(ImportTitle, ImportFilter);
    if (path.isEmpty())
        return;
    if (GuestTableFile::kindOf(path) != GuestTableFile::Kind::Text) {
        importTable(path);
        return;
    }
    // A text file comes in as it is, line by line.
    try {
        // The names are gathered before the list is touched, so a file that fails halfway adds
        // none. The first cell of each line is the name, and names already listed are not asked
        // about.
        QStringList names;
        for (const QStringList& line : GuestTableFile(path).rows())
            names << line.value(0);
        guestList->append(names);
    } catch (const GuestTableError& error) {
        DM->ShowMessageBox(ImportFailedText + error.message(), 0);
    }
}

// Lets the user choose sheet and column, then adds the names found there. The list changes in one
// append near the end, so a cancelled choice or a failed read leaves it as it was.
void GuestListPanel::importTable(const QString& path) {
    try {
        const GuestTableFile table(path);
        // Sheets are read when first asked for and kept, so the names come from the same rows that
        // the preview showed.
        QHash<int, GuestRows> read;
        QHash<int, SkippedCells> skipped;
        const auto rowsOf = [&table, &read, &skipped](int sheet) -> const GuestRows& {
            // A sheet that fails to read throws before it is stored, and the next request tries it
            // again. The returned reference points into the hash, where reading another sheet may
            // move it: use it at once.
            if (!read.contains(sheet))
                read.insert(sheet, table.rows(sheet, &skipped[sheet]));
            return read[sheet];
        };
        ColumnQuestion question;
        question.title = ImportColumnTitle;
        question.fileName = path;
        question.sheets = table.sheetNames();
        // A read error becomes the preview's problem text instead of leaving the dialog, so the
        // user can still choose another sheet. The function refers to locals here and must not be
        // kept after this call.
        question.preview = [&rowsOf](int sheet) {
            try {
                return previewOf(rowsOf(sheet));
            } catch (const GuestTableError& error) {
                ColumnPreview preview;
                preview.problem = error.message();
                return preview;
            }
        };
        const std::optional<ColumnChoice> choice = Dialogs::chooseColumn(question);
        if (!choice)
            return;
        // After the preview this normally finds the sheet already read; otherwise a failure goes
        // to the catch below.
        const QStringList names = namesInColumn(rowsOf(choice->sheet), choice->column, choice->headerRow);
        const QString left = skippedCellsText(skipped.value(choice->sheet), choice->column);
        if (names.isEmpty()) {
            DM->ShowMessageBox(ImportNoNamesText + left, 0);
            return;
        }
        // Taken after the dialog has closed, so it holds the list as it is now.
        const QStringList listed = this->names();
        // Each name already listed is named once in the question, even if the table has it several
        // times.
        QStringList present;
        for (const QString& name : names)
            if (listed.contains(name) && !present.contains(name))
                present << name;
        // Enter keeps the list free of names imported twice: only the new names come in.
        const bool addPresent = present.isEmpty() || Dialogs::message(MessageKind::CautiousConfirmation,
                                                                      alreadyListedText(present));
        // With 张三 listed and a table of 张三 and 李四, declining adds 李四 alone. If no name is left,
        // append() does nothing.
        QStringList added;
        for (const QString& name : names)
            if (addPresent || !listed.contains(name))
                added << name;
        guestList->append(added);
        // The text starts with a line break meant for following another message; standing alone,
        // it loses that first character.
        if (!left.isEmpty())
            DM->ShowMessageBox(left.mid(1), 0);
    } catch (const GuestTableError& error) {
        DM->ShowMessageBox(ImportFailedText + error.message(), 0);
    }
}

void GuestListPanel::removeSelected() {
    if (guestList->count() == 0) {
        DM->ShowMessageBox(NoInviteesText, 0);
        return;
    }
    const int row = selectedRow();
    if (row < 0)
        return;
    // The name is copied because the guest may be gone once the question is answered. If another
    // name stands in the row by then, nothing is removed.
    const QString name = guestList->guest(row).name;
    // The question gives the event loop a turn: the guest is sought again by its place and name.
    if (DM->ShowMessageBox(QStringLiteral("确定删除:") + name + QStringLiteral("吗？"), 3) &&
        row < guestList->count() && guestList->guest(row).name == name)
        guestList->remove(row);
}

void GuestListPanel::clear() {
    if (guestList->count() == 0) {
        DM->ShowMessageBox(NoInviteesText, 0);
        return;
    }
    if (DM->ShowMessageBox(QStringLiteral("确定清空所有亲友资料吗？"), 3))
        guestList->clear();
}

// Sets every guest to the state of the box, whatever the single marks were.
void GuestListPanel::checkAll() {
    guestList->setAllChecked(chkSelect->isChecked());
}

// Reads the names and then lets the record put marks and cards on them. loading holds back the
// save timer while the list is filled.
void GuestListPanel::load() {
    loading = true;
    guestList->clear();
    fileUnread = false;
    // Taken before the file is read. If another program writes in between, the fingerprint is the
    // older one, so the next save sees a difference instead of overwriting the newer list.
    fileSeen = listFileFingerprint();
    try {
        // Every entry starts checked.
        QList<GuestRecord> list;
        for (const QString& line : readGuestListFile(listFilePath()))
            list << GuestRecord{line, true, {}};
        guestList->reset(list);
    } catch (const FileReadError& error) {
        // Missing: the first save makes the file.
        if (error.problem() != FileReadError::Problem::Missing) {
            // The file stays as it is: no save may replace names it could not read.
            guestList->clear();
            // From here on saveNow() does nothing and saveAtClose() throws, so the empty list
            // shown cannot replace the file's names.
            fileUnread = true;
            guestRecord->leaveAlone();
            DM->ShowMessageBox(InviteesUnreadableText + QString::fromUtf8(error.what()), 0);
        }
    }
    // What the file is known to hold; with no file this is the empty list.
    namesSaved = names();
    {
        // Without the blocker a change of the box would run checkAll() on the list just filled.
        const QSignalBlocker blocker(chkSelect);
        chkSelect->setChecked(true);
    }
    // Both flags are set before the record loads. Its marks may start the save timer, but with
    // unchanged names and an unchanged file saveNow() writes nothing.
    loading = false;
    loaded = true;
    // The check marks and cards of the last run, over the all-checked start, so that a stopped batch goes
    // on after a restart.
    guestRecord->load();
}

// Runs from the timer and may be called directly; stopping the timer first drops a save still
// waiting.
void GuestListPanel::saveNow() {
    saveTimer->stop();
    if (fileUnread)
        return;
    const QStringList current = names();
    try {
        // Asked before the names are compared, so a foreign change is noticed even when the names
        // here are as last saved. fileSeen is not renewed, so later saves go to the copy too.
        if (listFileFingerprint() != fileSeen) {
            // Another program's list is there: closing asks about it; until then this window's names are
            // kept beside it.
            writeGuestListFile(keptCopyPath(), current);
            keptCopyWritten = true;
            return;
        }
        // Check marks and cards also start the timer, but the file holds names alone and need not
        // be written for them.
        if (current == namesSaved)
            return;
        writeGuestListFile(listFilePath(), current);
        // Taken after the write, or this program's own list would look like another's at the next
        // save. If the write throws, both members keep their old values and the next change tries
        // again.
        fileSeen = listFileFingerprint();
        namesSaved = current;
    } catch (const FileWriteError& error) {
        // The message box appears for the first failure; later ones go to the log, so that a full
        // disk does not interrupt every edit.
        if (warned) {
            qWarning("%s", error.what());
            return;
        }
        warned = true;
        DM->ShowMessageBox(InviteesNotSavedText + QString::fromUtf8(error.what()), 0);
    }
}

// Unlike saveNow(), this lets write errors through to the caller.
void GuestListPanel::saveAtClose() {
    saveTimer->stop();
    // The record is flushed before anything below can return or throw, so a refused list does not
    // cost the marks and cards.
    guestRecord->flush();
    if (fileUnread)
        throw FileWriteError(
            QStringLiteral("“%1”在启动时无法读取，它保持原样").arg(listFilePath()).toStdString());
    // The question is asked only if the file has changed. Yes replaces the other program's list;
    // no leaves it and ends here.
    if (listFileFingerprint() != fileSeen &&
        !DM->ShowMessageBox(InviteesChangedText.arg(GuestListKeptCopyName), 3)) {
        // The other program's list stays; this window's names are kept beside it.
        writeGuestListFile(keptCopyPath(), names());
        return;
    }
    // Written without comparing the names, so a first run leaves a file even when the list is
    // empty.
    writeGuestListFile(listFilePath(), names());
    fileSeen = listFileFingerprint();
    namesSaved = names();
    // What this run kept beside the other program's list is in the list file now.
    if (keptCopyWritten)
        QFile::remove(keptCopyPath());
}
