/*
 * Passes each message and question to one responder shared by the whole program. The functions of
 * Dialogs look it up through responder() at the time of the call, so a responder installed between
 * two calls answers the second one. Most calls are handed on as they are; message() adds the title
 * that belongs to the kind, and openFileName() also checks the answer. ScopedResponder swaps the
 * shared pointer for a while, so nested ones must end in reverse order for the right responder to
 * come back.
 */
#include "Dialogs.h"

#include "RawPath.h"

#include <cstdio>

namespace {

// Not owned: whoever installs a responder must keep it alive until another takes its place. Null
// stands for the fallback inside Dialogs::responder().
DialogResponder* installed = nullptr;

// Told when the file chosen has a name that is no UTF-8: the program cannot open it by that name.
const QString NotUtf8FileNameText =
    QStringLiteral("文件名 %1 不是 UTF-8 编码，程序无法按这个名字打开它。\r"
                   "请把文件改为 UTF-8 的文件名后再选择（从 Windows 带来的 GBK 文件名可以用 convmv 转换）。");

} // namespace

bool StderrResponder::message(MessageKind kind, const QString& title, const QString& text) {
    QString line = title + QStringLiteral(": ") + text;
    // The texts break their lines with CR, which on a terminal would make later parts overwrite
    // earlier ones.
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    // Both question kinds are answered No, the rest count as acknowledged.
    return kind != MessageKind::Confirmation && kind != MessageKind::CautiousConfirmation;
}

std::optional<QString> StderrResponder::inputText(const QString&, const QString&, const QString&) {
    return std::nullopt;
}

QString StderrResponder::openFileName(const QString&, const QString&) {
    return QString();
}

std::optional<ColumnChoice> StderrResponder::chooseColumn(const ColumnQuestion&) {
    return std::nullopt;
}

std::optional<QList<double>> StderrResponder::inputNumbers(const QString&, const QString&,
                                                           const QList<NumberField>&) {
    return std::nullopt;
}

// With nothing installed, previous becomes the fallback's address rather than null; putting that
// back has the same effect.
ScopedResponder::ScopedResponder(DialogResponder* responder) : previous(Dialogs::responder()) {
    Dialogs::setResponder(responder);
}

ScopedResponder::~ScopedResponder() {
    Dialogs::setResponder(previous);
}

QString Dialogs::titleFor(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("警告");
    case MessageKind::Error:
        return QStringLiteral("异常");
    case MessageKind::Confirmation:
    case MessageKind::CautiousConfirmation:
        return QStringLiteral("询问");
    case MessageKind::Information:
        break;
    }
    // Outside the switch, so that a value that is none of the enumerators gets a title too.
    return QStringLiteral("信息");
}

DialogResponder* Dialogs::responder() {
    static StderrResponder fallback;
    return installed ? installed : &fallback;
}

void Dialogs::setResponder(DialogResponder* responder) {
    installed = responder;
}

bool Dialogs::message(MessageKind kind, const QString& text) {
    return responder()->message(kind, titleFor(kind), text);
}

bool Dialogs::message(MessageKind kind, const QString& text, const QString& details) {
    // Without this, a responder using the default detailedMessage() would show a text ending in a
    // bare CR.
    if (details.isEmpty())
        return message(kind, text);
    return responder()->detailedMessage(kind, titleFor(kind), text, details);
}

bool DialogResponder::detailedMessage(MessageKind kind, const QString& title, const QString& text,
                                      const QString& details) {
    return message(kind, title, text + QLatin1Char('\r') + details);
}

std::optional<QString> Dialogs::inputText(const QString& title, const QString& prompt,
                                          const QString& initial) {
    return responder()->inputText(title, prompt, initial);
}

std::optional<QList<double>> Dialogs::inputNumbers(const QString& title, const QString& prompt,
                                                   const QList<NumberField>& fields) {
    return responder()->inputNumbers(title, prompt, fields);
}

QString Dialogs::openFileName(const QString& title, const QString& filter) {
    const QString chosen = responder()->openFileName(title, filter);
    // A name that was no UTF-8 lost bytes on its way here: it would open another file, or none.
    if (mayHaveLostBytes(chosen)) {
        message(MessageKind::Warning, NotUtf8FileNameText.arg(chosen));
        // The same answer as a cancelled dialog, so callers need no separate case for it.
        return QString();
    }
    return chosen;
}

std::optional<ColumnChoice> Dialogs::chooseColumn(const ColumnQuestion& question) {
    return responder()->chooseColumn(question);
}
