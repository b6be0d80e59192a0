#pragma once

#include <QByteArray>
#include <QGroupBox>
#include <QStringList>
#include <optional>

class GuestListModel;
class InviteeRecord;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QTimer;

// The guest list on the right of the main window ("受邀人列表"): one checked entry per card of a batch,
// kept between runs in "受邀亲友资料列表.txt" beside the program, with its record of check marks and
// cards (InviteeRecord) and the counts under it. It owns the list and its file: the list is written a
// moment after each change of its names, so a crash loses nothing, and once more at close, where a list
// file another program changed meanwhile is asked about.
class GuestListPanel final : public QGroupBox {
    Q_OBJECT
public:
    explicit GuestListPanel(QWidget* parent = nullptr);

    // Puts a widget of the window at the right of the strip under the list.
    void addToStrip(QWidget* widget);

    // Start-up: reads the list file, checks every entry and lays the record's check marks and cards over
    // them. A file that cannot be read is said, and left as it is for the rest of the run.
    void load();
    // Close: writes the record and the list. Throws FileWriteError when the list cannot be written.
    void saveAtClose();

    // The buttons and the check box.
    void add();
    void importFile();
    void removeSelected();
    void clear();
    void checkAll();

    // The names, in list order.
    QStringList names() const;
    // The selected entry's name; a null string when none is selected.
    QString selectedName() const;
    // The row of the selected guest; -1 when none is selected.
    int selectedRow() const;
    QListView* list() const { return SYRList; }
    GuestListModel& guests() const { return *guestList; }
    InviteeRecord& record() const { return *guestRecord; }

    static inline const QString AddInviteeTitle = QStringLiteral("添加发帖亲友");
    static inline const QString AddInviteePrompt = QStringLiteral("输入亲友名号：");
    // %1 the name.
    static inline const QString DuplicateText = QStringLiteral("“%1”已在名单中，仍然添加吗？");
    static inline const QString EditDuplicateText = QStringLiteral("“%1”已在名单中，仍然改成这个名字吗？");
    static inline const QString ImportTitle = QStringLiteral("导入受邀亲友");
    static inline const QString ImportFilter =
        QStringLiteral("受邀亲友列表 (*.txt *.csv *.xlsx);;受邀亲友列表文本 (*.txt);;"
                       "表格 (*.csv *.xlsx)");
    static inline const QString ImportColumnTitle = QStringLiteral("从表格导入受邀亲友");
    static inline const QString ImportFailedText = QStringLiteral("对不起，导入文件打开失败!!\r");
    // %1 the names, each in quotes. Its default answer (取消) imports only the new names.
    static inline const QString ImportDuplicatesText =
        QStringLiteral("%1已在名单中。\r要把这些名字再导入一次吗？选“取消”只导入新名字。");
    // Cells of the column that hold no name: %1 the kinds, ImportErrorCellsText and ImportFormulaCellsText.
    static inline const QString ImportSkippedText = QStringLiteral("所选的列中有 %1，这些单元格没有导入。");
    static inline const QString ImportErrorCellsText = QStringLiteral("%1 个错误值（如 #N/A、#REF!）");
    static inline const QString ImportFormulaCellsText =
        QStringLiteral("%1 个公式没有保存计算结果（可在表格程序中重新计算并保存后再导入）");
    static inline const QString ImportNoNamesText = QStringLiteral("所选的列中没有名字，没有导入任何亲友。");
    static inline const QString NoInviteesText = QStringLiteral("对不起，没有任何亲友资料了！！");
    static inline const QString InviteesUnreadableText =
        QStringLiteral("对不起，受邀亲友资料列表无法读取，文件保持原样!\r");
    // Closing, when the list file was changed by another program since this window read it.
    static inline const QString InviteesChangedText =
        QStringLiteral("受邀亲友资料列表已被其他程序修改过。\r用本窗口中的名单覆盖它吗？\r"
                       "选“取消”则该文件保持不变，本窗口中的名单另存为“%1”。");
    static inline const QString InviteesNotSavedText = QStringLiteral("对不起，受邀亲友资料列表无法保存!\r");
    // How long after the last change the list is written, in milliseconds.
    static constexpr int SaveDelayMs = 500;

signals:
    // An entry was clicked; name is the selected entry's.
    void nameClicked(const QString& name);

private:
    // What a name typed over the guest's in row becomes; nullopt keeps the old name.
    std::optional<QString> acceptName(int row, const QString& typed);
    void importTable(const QString& path);
    // Writes the list file when the names differ from what it holds; while another program's list is
    // there, this window's names go beside it instead. A failure is said once a run, then logged.
    void saveNow();

    GuestListModel* guestList;
    QListView* SYRList;
    QLabel* lblGuestCount;
    InviteeRecord* guestRecord;
    QCheckBox* chkSelect;
    QHBoxLayout* strip;
    QPushButton* btnAdd;
    QPushButton* btnImport;
    QPushButton* btnDel;
    QPushButton* btnClear;
    QTimer* saveTimer;

    bool loaded = false;
    bool loading = false;
    bool warned = false;
    // The list file was there but could not be read: it is not replaced this run.
    bool fileUnread = false;
    // This run wrote the names beside another program's list file.
    bool keptCopyWritten = false;
    // What the list file held when this panel last read or wrote it (empty: there was none), so that a
    // list another program put there meanwhile is not overwritten without a question.
    QByteArray fileSeen;
    // The names the list file holds, as this panel last read or wrote it.
    QStringList namesSaved;
};
