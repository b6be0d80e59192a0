/*
 * Keeps a forms list and printer settings in one JSON file and passes a printer's chosen form on
 * to its CUPS queue as paper size. The calls that read or change the store build their own
 * SpoolerFile, check the handle, load the whole file, work on the lists in memory and, after a
 * change, write everything back, so nothing is cached between calls. Store and CUPS exceptions are
 * caught here and become the thread's last error plus a false result. SetPrinter saves before it
 * calls CUPS, which lets it put the file back when the queue refuses.
 */
#include "Spooler.h"

#include "CupsQueues.h"
#include "JsonStoreFile.h"
#include "SystemErrors.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <limits>
#include <optional>

namespace {

const QString FormsKey = QStringLiteral("forms");
const QString PrintersKey = QStringLiteral("printers");

// The spooler file, read whole for one call and written back whole after a change.
class SpoolerFile {
public:
    // The folder is joined without a separator, so it has to end with one.
    explicit SpoolerFile(const QString& folder) : path(folder + SpoolerFileName) {}

    // Reads the file; false with error 30 when it cannot be read, 13 when it is damaged.
    bool load() {
        // The readers append to the lists, so load() is meant to run once per object. After a
        // failure the lists may be half filled, and the callers return without using them.
        try {
            const QJsonObject store = readJsonStore(path);
            readForms(store.value(FormsKey));
            readPrinters(store.value(PrintersKey));
        } catch (const JsonStoreError& error) {
            const bool damaged = error.problem() == JsonStoreError::Problem::Damaged;
            SetLastError(damaged ? ERROR_INVALID_DATA : ERROR_READ_FAULT,
                         QString::fromStdString(error.what()));
            return false;
        }
        return true;
    }

    // Replaces the file; false with error 29 when it cannot be written (it is then as it was).
    bool save() const {
        // The quint32 values are widened to qint64 here and below because QJsonValue has no
        // constructor of their own type; qint64 holds their full range.
        QJsonArray formList;
        for (const FormInfo1& form : forms)
            formList.append(QJsonObject{
                {QStringLiteral("flags"), qint64(form.Flags)},
                {QStringLiteral("name"), form.Name},
                {QStringLiteral("width"), form.Size.width()},
                {QStringLiteral("length"), form.Size.height()},
                {QStringLiteral("left"), form.ImageableArea.left()},
                {QStringLiteral("top"), form.ImageableArea.top()},
                {QStringLiteral("right"), form.ImageableArea.right()},
                {QStringLiteral("bottom"), form.ImageableArea.bottom()},
            });
        QJsonObject printerList;
        for (auto it = printers.begin(); it != printers.end(); ++it)
            printerList.insert(it.key(), QJsonObject{
                                             {QStringLiteral("paperSize"), it->dmPaperSize},
                                             {QStringLiteral("formName"), it->dmFormName},
                                             {QStringLiteral("fields"), qint64(it->dmFields)},
                                         });
        try {
            writeJsonStore(path, QJsonObject{{FormsKey, formList}, {PrintersKey, printerList}});
        } catch (const JsonStoreError& error) {
            SetLastError(ERROR_WRITE_FAULT, QString::fromStdString(error.what()));
            return false;
        }
        return true;
    }

    // The place of the form of exactly that name in the list; -1 when there is none.
    qsizetype indexOf(const QString& name) const {
        // The comparison is exact, letter case included, and the first match wins.
        for (qsizetype i = 0; i < forms.size(); ++i)
            if (forms.at(i).Name == name)
                return i;
        return -1;
    }

    QList<FormInfo1> forms;
    QMap<QString, DeviceMode> printers;

private:
    // This does not return, so the code after a failed check can rely on the value being good.
    [[noreturn]] void damaged(const QString& what) const { throwDamagedStore(path, what); }

    // The whole number under key, within [low, high].
    qint64 integer(const QJsonObject& object, const QString& key, qint64 low, qint64 high) const {
        const QJsonValue value = object.value(key);
        const double number = value.toDouble();
        if (!value.isDouble() || number < double(low) || number > double(high) || number != qint64(number))
            damaged(QStringLiteral("“%1”不是 %2 到 %3 之间的整数").arg(key).arg(low).arg(high));
        return qint64(number);
    }

    QString text(const QJsonObject& object, const QString& key) const {
        if (!object.value(key).isString())
            damaged(QStringLiteral("“%1”不是文字").arg(key));
        return object.value(key).toString();
    }

    void readForms(const QJsonValue& value) {
        // A store without this key counts as having no forms; a key with the wrong type is damage.
        if (value.isUndefined())
            return;
        if (!value.isArray())
            damaged(QStringLiteral("纸张表不是列表"));
        constexpr qint64 low = std::numeric_limits<int>::min();
        constexpr qint64 high = std::numeric_limits<int>::max();
        for (const QJsonValue& entry : value.toArray()) {
            // toObject() yields an empty object for any other type, so the check below reports the
            // wrong type before a field lookup could complain about a missing number.
            const QJsonObject form = entry.toObject();
            if (!entry.isObject())
                damaged(QStringLiteral("有一种纸张不是对象"));
            const auto number = [&](const char* key) {
                return int(integer(form, QLatin1String(key), low, high));
            };
            // The rectangle is built from its two corner points, so right() and bottom() return
            // the stored numbers: corners 0 and 240000 give right() 240000, while width() would be
            // 240001. save() writes these same edges, which keeps the round trip exact.
            forms.append(
                {quint32(integer(form, QStringLiteral("flags"), 0, std::numeric_limits<quint32>::max())),
                 text(form, QStringLiteral("name")), QSize(number("width"), number("length")),
                 QRect(QPoint(number("left"), number("top")), QPoint(number("right"), number("bottom")))});
        }
    }

    void readPrinters(const QJsonValue& value) {
        if (value.isUndefined())
            return;
        if (!value.isObject())
            damaged(QStringLiteral("打印机设置不是对象"));
        const QJsonObject list = value.toObject();
        for (auto it = list.begin(); it != list.end(); ++it) {
            const QJsonObject settings = it.value().toObject();
            if (!it.value().isObject())
                damaged(QStringLiteral("“%1”的设置不是对象").arg(it.key()));
            // The name is cut again on reading, so a longer name in the file still obeys the
            // device mode's length limit.
            printers.insert(it.key(), {qint16(integer(settings, QStringLiteral("paperSize"),
                                                      std::numeric_limits<qint16>::min(),
                                                      std::numeric_limits<qint16>::max())),
                                       deviceModeFormName(text(settings, QStringLiteral("formName"))),
                                       quint32(integer(settings, QStringLiteral("fields"), 0,
                                                       std::numeric_limits<quint32>::max()))});
        }
    }

    QString path;
};

// Returns false in every case, so that a check can report and fail in one expression, as in
// "condition || fail(...)".
bool fail(quint32 code, const QString& reason) {
    SetLastError(code, reason);
    return false;
}

bool checkOpen(const PrinterHandle& handle) {
    return handle.IsOpen() || fail(ERROR_INVALID_HANDLE, QStringLiteral("打印机没有打开"));
}

// The open test comes first, so a closed handle is reported as such and not as a print server,
// which is open but has an empty printer name.
bool checkPrinter(const PrinterHandle& handle) {
    return checkOpen(handle) && (!handle.PrinterName().isEmpty() ||
                                 fail(ERROR_INVALID_HANDLE, QStringLiteral("打印服务器没有打印机设置")));
}

// Looks at the form alone, without the store; whether the name is taken or known is for the
// callers to test after loading.
bool checkForm(const FormInfo1& form) {
    if (form.Name.isEmpty())
        return fail(ERROR_INVALID_FORM_NAME, QStringLiteral("纸张必须有名称"));
    if (form.Size.width() <= 0 || form.Size.height() <= 0)
        return fail(ERROR_INVALID_FORM_SIZE, QStringLiteral("纸张“%1”的尺寸 %2×%3（千分之一毫米）不可用")
                                                 .arg(form.Name)
                                                 .arg(form.Size.width())
                                                 .arg(form.Size.height()));
    return true;
}

// The form that settings naming formName mean: the one of that name, else the first one whose name was
// cut to formName.
std::optional<FormInfo1> formNamed(const SpoolerFile& file, const QString& formName) {
    // The whole list is searched for the exact name first. A form whose full name has 31
    // characters therefore wins over an earlier, longer one that is cut to the same 31.
    if (const qsizetype exact = file.indexOf(formName); exact >= 0)
        return file.forms.at(exact);
    for (const FormInfo1& form : file.forms)
        if (deviceModeFormName(form.Name) == formName)
            return form;
    return std::nullopt;
}

// Thousandths of a millimetre as millimetres, without trailing zeros: 240000 → "240", 170500 → "170.5".
QString millimetres(int thousandths) {
    QString text = QString::number(thousandths / 1000);
    if (const int rest = thousandths % 1000; rest != 0) {
        // The rest is padded to three digits so that its place value survives: 170050 leaves 50,
        // which becomes ".050" and then "170.05", not "170.5". The loop stops before the point, as
        // a rest other than 0 has a digit other than 0.
        text += QStringLiteral(".%1").arg(rest, 3, 10, QLatin1Char('0'));
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    }
    return text;
}

} // namespace

QString deviceModeFormName(const QString& formName) {
    // A name of 40 characters is cut to 31, or to 30 when the 31st is a high surrogate. A name
    // that fits is left alone, so cutting a second time changes nothing; SetPrinter and the reader
    // can both apply it.
    qsizetype length = qMin<qsizetype>(formName.size(), CCHFORMNAME - 1);
    if (length > 0 && length < formName.size() && formName.at(length - 1).isHighSurrogate())
        --length;
    return formName.left(length);
}

QString cupsMediaOfForm(const FormInfo1& form) {
    return QStringLiteral("Custom.%1x%2mm")
        .arg(millimetres(form.Size.width()), millimetres(form.Size.height()));
}

bool OpenPrinter(const QString& folder, const QString& name, PrinterHandle& handle) {
    // The handle is reset first, so a failed call leaves it closed even if it was open before.
    handle = PrinterHandle();
    QString printer;
    if (!name.isEmpty()) {
        printer = cupsQueueOptions().findQueue(name);
        if (printer.isEmpty())
            return fail(ERROR_INVALID_PRINTER_NAME, QStringLiteral("没有名为“%1”的打印机").arg(name));
    }
    handle.open = true;
    handle.storeFolder = folder;
    // This is the spelling that findQueue() returned, not the caller's; it is the key of the
    // printer's settings in the file.
    handle.printer = printer;
    return true;
}

// Closing resets the handle, so a second close fails with error 6.
bool ClosePrinter(PrinterHandle& handle) {
    if (!checkOpen(handle))
        return false;
    handle = PrinterHandle();
    return true;
}

bool EnumForms(const PrinterHandle& handle, QList<FormInfo1>& forms) {
    SpoolerFile file(handle.StoreFolder());
    if (!checkOpen(handle) || !file.load())
        return false;
    // The caller's list is replaced only on success.
    forms = file.forms;
    return true;
}

bool AddForm(const PrinterHandle& handle, const FormInfo1& form) {
    SpoolerFile file(handle.StoreFolder());
    // The form is checked before the file is read, so a bad form is refused whatever state the
    // file is in.
    if (!checkOpen(handle) || !checkForm(form) || !file.load())
        return false;
    if (file.indexOf(form.Name) >= 0)
        return fail(ERROR_FILE_EXISTS, QStringLiteral("纸张“%1”已经存在").arg(form.Name));
    // Appending keeps the places of the existing forms, which paper numbers refer to.
    file.forms.append(form);
    return file.save();
}

bool SetForm(const PrinterHandle& handle, const QString& formName, const FormInfo1& form) {
    SpoolerFile file(handle.StoreFolder());
    if (!checkOpen(handle) || !checkForm(form) || !file.load())
        return false;
    const qsizetype index = file.indexOf(formName);
    if (index < 0)
        return fail(ERROR_INVALID_FORM_NAME, QStringLiteral("没有名为“%1”的纸张").arg(formName));
    // The form is replaced in place, so its paper number stays the same.
    file.forms[index] = form;
    return file.save();
}

bool GetPrinter(const PrinterHandle& handle, PrinterInfo2& info) {
    SpoolerFile file(handle.StoreFolder());
    if (!checkPrinter(handle) || !file.load())
        return false;
    // value() gives a default DeviceMode for a printer without an entry, so that case is a success
    // with empty settings.
    info = {handle.PrinterName(), file.printers.value(handle.PrinterName())};
    return true;
}

bool SetPrinter(const PrinterHandle& handle, const PrinterInfo2& info) {
    SpoolerFile file(handle.StoreFolder());
    if (!checkPrinter(handle) || !file.load())
        return false;
    DeviceMode settings = info.DevMode;
    // The name is cut before the lookup and before saving, so the form found belongs to the name
    // that is stored.
    settings.dmFormName = deviceModeFormName(settings.dmFormName);
    std::optional<FormInfo1> form;
    // Without this flag the name is not looked up and the queue's paper is left alone; the
    // settings are only saved.
    if (settings.dmFields & DM_FORMNAME) {
        form = formNamed(file, settings.dmFormName);
        if (!form)
            return fail(ERROR_INVALID_FORM_NAME,
                        QStringLiteral("没有名为“%1”的纸张").arg(settings.dmFormName));
    }
    const QString printer = handle.PrinterName();
    // Remembers whether there was an entry as well as its content, so that undoing can remove a
    // new entry instead of leaving an empty one.
    const std::optional<DeviceMode> before =
        file.printers.contains(printer) ? std::optional(file.printers.value(printer)) : std::nullopt;
    file.printers.insert(printer, settings);
    if (!file.save())
        return false;
    if (!form)
        return true;
    try {
        cupsQueueOptions().setDefaultMedia(printer, cupsMediaOfForm(*form));
    } catch (const CupsError& error) {
        // The settings must not name a form that the queue did not get.
        if (before)
            file.printers.insert(printer, *before);
        else
            file.printers.remove(printer);
        // A failing save() overwrites the last error with its own reason. The CUPS reason is
        // therefore taken from the exception, and the two are joined before fail() sets the final
        // error.
        const bool restored = file.save();
        const QString reason = QString::fromStdString(error.what());
        return fail(ERROR_WRITE_FAULT,
                    restored ? reason
                             : reason + QStringLiteral("; the settings could not be put back: ") +
                                   LastErrorReason());
    }
    return true;
}
