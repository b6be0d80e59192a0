#include "GuestListPanel.h"

#include "AppState.h"
#include "Dialogs.h"
#include "GuestListFile.h"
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
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The name an entry had when it was last accepted, so that an edit in place can be refused or asked
// about and put back.
constexpr int AcceptedNameRole = Qt::UserRole + 2;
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
    try {
        return QCryptographicHash::hash(readRegularFile(listFilePath(), DataFileLimit),
                                        QCryptographicHash::Sha256);
    } catch (const FileReadError& error) {
        if (error.problem() == FileReadError::Problem::Missing)
            return {};
        return error.what();
    }
}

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
    if (names.size() > Named)
        text += QStringLiteral("等 %1 人").arg(names.size());
    return GuestListPanel::ImportDuplicatesText.arg(text);
}

// "\r所选的列中有 2 个错误值（如 #N/A、#REF!），这些单元格没有导入。": the cells of the column left out
// of the names, after a line break; empty when there are none.
QString skippedCellsText(const SkippedCells& skipped, int column) {
    QStringList parts;
    if (const int errors = skipped.errors.value(column))
        parts << GuestListPanel::ImportErrorCellsText.arg(errors);
    if (const int formulas = skipped.formulasWithoutValue.value(column))
        parts << GuestListPanel::ImportFormulaCellsText.arg(formulas);
    if (parts.isEmpty())
        return {};
    return QStringLiteral("\r") + GuestListPanel::ImportSkippedText.arg(parts.join(QStringLiteral("，")));
}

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

GuestListPanel::GuestListPanel(QWidget* parent) : QGroupBox(QStringLiteral("受邀人列表"), parent) {
    setObjectName(QStringLiteral("grpGuests"));
    setFixedWidth(226);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    SYRList = new QListWidget(this);
    SYRList->setObjectName(QStringLiteral("SYRList"));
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
    guestRecord = new InviteeRecord(SYRList, lblGuestCount);

    strip = new QHBoxLayout;
    chkSelect = new QCheckBox(QStringLiteral("全选/取消全选"), this);
    chkSelect->setObjectName(QStringLiteral("chkSelect"));
    chkSelect->setToolTip(QStringLiteral("勾选或取消勾选所有亲友"));
    chkSelect->setAccessibleName(QStringLiteral("全选/取消全选"));
    strip->addWidget(chkSelect);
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
    saveTimer->setSingleShot(true);
    saveTimer->setInterval(SaveDelayMs);
    connect(saveTimer, &QTimer::timeout, this, &GuestListPanel::saveNow);
    const auto changed = [this] {
        if (loaded && !loading)
            saveTimer->start();
    };
    QAbstractItemModel* model = SYRList->model();
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);

    connect(btnAdd, &QPushButton::clicked, this, &GuestListPanel::add);
    connect(btnImport, &QPushButton::clicked, this, &GuestListPanel::importFile);
    connect(btnDel, &QPushButton::clicked, this, &GuestListPanel::removeSelected);
    connect(btnClear, &QPushButton::clicked, this, &GuestListPanel::clear);
    connect(chkSelect, &QCheckBox::toggled, this, &GuestListPanel::checkAll);
    connect(SYRList, &QListWidget::itemClicked, this, [this] {
        if (const QString name = selectedName(); !name.isNull())
            emit nameClicked(name);
    });
    connect(SYRList, &QListWidget::itemChanged, this, &GuestListPanel::entryChanged);
}

void GuestListPanel::addToStrip(QWidget* widget) {
    widget->setParent(this);
    strip->addWidget(widget);
}

void GuestListPanel::appendName(const QString& name) {
    auto* entry = new QListWidgetItem(name);
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    entry->setCheckState(Qt::Checked);
    entry->setData(AcceptedNameRole, name);
    SYRList->addItem(entry);
}

QStringList GuestListPanel::names() const {
    QStringList names;
    names.reserve(SYRList->count());
    for (int i = 0; i < SYRList->count(); ++i)
        names << SYRList->item(i)->text();
    return names;
}

QString GuestListPanel::selectedName() const {
    const QListWidgetItem* selected = SYRList->currentItem();
    return selected && selected->isSelected() ? selected->text() : QString();
}

void GuestListPanel::add() {
    const QString name =
        trimBlanks(Dialogs::inputText(AddInviteeTitle, AddInviteePrompt, QString()).value_or(QString()));
    if (name.isEmpty())
        return;
    if (names().contains(name) && !DM->ShowMessageBox(DuplicateText.arg(quotedValue(name)), 3))
        return;
    appendName(name);
}

void GuestListPanel::entryChanged(QListWidgetItem* entry) {
    const QVariant accepted = entry->data(AcceptedNameRole);
    const QString typed = entry->text();
    if (accepted.isValid() && accepted.toString() == typed)
        return; // a check mark or the record changed, not the name
    const QSignalBlocker blocker(SYRList);
    if (!accepted.isValid()) {
        entry->setData(AcceptedNameRole, typed); // an entry put there from outside the panel
        return;
    }
    const QString name = trimBlanks(typed);
    bool taken = false;
    for (int row = 0; row < SYRList->count(); ++row)
        taken = taken || (SYRList->item(row) != entry && SYRList->item(row)->text() == name);
    // An emptied name, or a duplicate the user does not want, puts the name back.
    if (name.isEmpty() || (taken && !DM->ShowMessageBox(EditDuplicateText.arg(quotedValue(name)), 3))) {
        entry->setText(accepted.toString());
        return;
    }
    // The entry keeps its check mark and its cards: they follow the guest to the new name.
    entry->setText(name);
    entry->setData(AcceptedNameRole, name);
    InviteeRecord::setCards(entry, InviteeRecord::cards(entry));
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
        for (const QStringList& line : GuestTableFile(path).rows())
            appendName(line.value(0));
    } catch (const GuestTableError& error) {
        DM->ShowMessageBox(ImportFailedText + error.message(), 0);
    }
}

void GuestListPanel::importTable(const QString& path) {
    try {
        const GuestTableFile table(path);
        QHash<int, GuestRows> read;
        QHash<int, SkippedCells> skipped;
        const auto rowsOf = [&table, &read, &skipped](int sheet) -> const GuestRows& {
            if (!read.contains(sheet))
                read.insert(sheet, table.rows(sheet, &skipped[sheet]));
            return read[sheet];
        };
        ColumnQuestion question;
        question.title = ImportColumnTitle;
        question.fileName = path;
        question.sheets = table.sheetNames();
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
        const QStringList names = namesInColumn(rowsOf(choice->sheet), choice->column, choice->headerRow);
        const QString left = skippedCellsText(skipped.value(choice->sheet), choice->column);
        if (names.isEmpty()) {
            DM->ShowMessageBox(ImportNoNamesText + left, 0);
            return;
        }
        const QStringList listed = this->names();
        QStringList present;
        for (const QString& name : names)
            if (listed.contains(name) && !present.contains(name))
                present << name;
        // Enter keeps the list free of names imported twice: only the new names come in.
        const bool addPresent = present.isEmpty() || Dialogs::message(MessageKind::CautiousConfirmation,
                                                                      alreadyListedText(present));
        for (const QString& name : names)
            if (addPresent || !listed.contains(name))
                appendName(name);
        if (!left.isEmpty())
            DM->ShowMessageBox(left.mid(1), 0);
    } catch (const GuestTableError& error) {
        DM->ShowMessageBox(ImportFailedText + error.message(), 0);
    }
}

void GuestListPanel::removeSelected() {
    if (SYRList->count() == 0) {
        DM->ShowMessageBox(NoInviteesText, 0);
        return;
    }
    QListWidgetItem* selected = SYRList->currentItem();
    if (!selected || !selected->isSelected())
        return;
    if (DM->ShowMessageBox(QStringLiteral("确定删除:") + selected->text() + QStringLiteral("吗？"), 3))
        delete selected;
}

void GuestListPanel::clear() {
    if (SYRList->count() == 0) {
        DM->ShowMessageBox(NoInviteesText, 0);
        return;
    }
    if (DM->ShowMessageBox(QStringLiteral("确定清空所有亲友资料吗？"), 3))
        SYRList->clear();
}

void GuestListPanel::checkAll() {
    const Qt::CheckState state = chkSelect->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < SYRList->count(); ++i)
        SYRList->item(i)->setCheckState(state);
}

void GuestListPanel::load() {
    loading = true;
    SYRList->clear();
    fileUnread = false;
    fileSeen = listFileFingerprint();
    try {
        for (const QString& line : readGuestListFile(listFilePath()))
            appendName(line);
    } catch (const FileReadError& error) {
        // Missing: the first save makes the file.
        if (error.problem() != FileReadError::Problem::Missing) {
            // The file stays as it is: no save may replace names it could not read.
            SYRList->clear();
            fileUnread = true;
            guestRecord->leaveAlone();
            DM->ShowMessageBox(InviteesUnreadableText + QString::fromUtf8(error.what()), 0);
        }
    }
    namesSaved = names();
    {
        const QSignalBlocker blocker(chkSelect);
        chkSelect->setChecked(true);
    }
    checkAll();
    loading = false;
    loaded = true;
    // The check marks and cards of the last run, over the all-checked start, so that a stopped batch goes
    // on after a restart.
    guestRecord->load();
}

void GuestListPanel::saveNow() {
    saveTimer->stop();
    if (fileUnread)
        return;
    const QStringList current = names();
    try {
        if (listFileFingerprint() != fileSeen) {
            // Another program's list is there: closing asks about it; until then this window's names are
            // kept beside it.
            writeGuestListFile(keptCopyPath(), current);
            keptCopyWritten = true;
            return;
        }
        if (current == namesSaved)
            return;
        writeGuestListFile(listFilePath(), current);
        fileSeen = listFileFingerprint();
        namesSaved = current;
    } catch (const FileWriteError& error) {
        if (warned) {
            qWarning("%s", error.what());
            return;
        }
        warned = true;
        DM->ShowMessageBox(InviteesNotSavedText + QString::fromUtf8(error.what()), 0);
    }
}

void GuestListPanel::saveAtClose() {
    saveTimer->stop();
    guestRecord->flush();
    if (fileUnread)
        throw FileWriteError(
            QStringLiteral("“%1”在启动时无法读取，它保持原样").arg(listFilePath()).toStdString());
    if (listFileFingerprint() != fileSeen &&
        !DM->ShowMessageBox(InviteesChangedText.arg(GuestListKeptCopyName), 3)) {
        // The other program's list stays; this window's names are kept beside it.
        writeGuestListFile(keptCopyPath(), names());
        return;
    }
    writeGuestListFile(listFilePath(), names());
    fileSeen = listFileFingerprint();
    namesSaved = names();
    // What this run kept beside the other program's list is in the list file now.
    if (keptCopyWritten)
        QFile::remove(keptCopyPath());
}
