#include "CupsPrinter.h"

#include "CupsLibrary.h"
#include "CupsQueues.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {

// The library: a CupsPrinter calls it only for a queue that CUPS listed, so it is loaded by then.
const CupsLibrary& cups() {
    return cupsLibrary();
}

} // namespace

// The current queue as CUPS describes it: the destination and its supported
// values. Freed with the last copy.
struct CupsQueueInfo {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* dinfo = nullptr;
    ~CupsQueueInfo() {
        if (dinfo)
            cups().cupsFreeDestInfo(dinfo);
        if (dest)
            cups().cupsFreeDests(1, dest);
    }
};

namespace {

std::string text(const QString& value) {
    return value.toStdString();
}

QString lastCupsError() {
    return QString::fromUtf8(cups().cupsLastErrorString());
}

// A response of the scheduler, freed when it goes out of scope.
class Response {
public:
    explicit Response(ipp_t* request) : response(cups().cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {}
    ~Response() { cups().ippDelete(response); }
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    bool ok() const { return response && cups().ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING; }
    ipp_t* get() const { return response; }

private:
    ipp_t* response;
};

ipp_t* newRequest(ipp_op_t operation) {
    ipp_t* request = cups().ippNewRequest(operation);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                        cups().cupsUser());
    return request;
}

QByteArray printerUri(const QString& queue) {
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                            cups().ippPort(), "/printers/%s", queue.toUtf8().constData());
    return QByteArray(uri);
}

struct JobState {
    bool found = false;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    // The printing system began to process it (CUPS's time-at-processing is set): from then on the card
    // may be on paper, whatever becomes of the job.
    bool started = false;
    QString message; // what the printer said of it, when anything
};

// One job's attributes in a response, from `attribute` up to the next separator; the attribute after
// them is returned through `attribute`.
JobState readJobState(ipp_attribute_t*& attribute, ipp_t* response, int* id) {
    JobState result;
    for (; attribute && cups().ippGetName(attribute); attribute = cups().ippNextAttribute(response)) {
        const char* name = cups().ippGetName(attribute);
        if (!strcmp(name, "job-id") && cups().ippGetValueTag(attribute) == IPP_TAG_INTEGER) {
            *id = cups().ippGetInteger(attribute, 0);
        } else if (!strcmp(name, "job-state") && cups().ippGetValueTag(attribute) == IPP_TAG_ENUM) {
            result.found = true;
            result.state = ipp_jstate_t(cups().ippGetInteger(attribute, 0));
        } else if (!strcmp(name, "time-at-processing") &&
                   cups().ippGetValueTag(attribute) == IPP_TAG_INTEGER) {
            result.started = cups().ippGetInteger(attribute, 0) > 0;
        } else if (!strcmp(name, "job-printer-state-message") &&
                   cups().ippGetValueTag(attribute) == IPP_TAG_TEXT) {
            result.message = QString::fromUtf8(cups().ippGetString(attribute, 0, nullptr));
        }
    }
    if (result.state == IPP_JSTATE_PROCESSING || result.state == IPP_JSTATE_COMPLETED)
        result.started = true;
    return result;
}

const char* const JobAttributes[] = {"job-id", "job-state", "time-at-processing",
                                     "job-printer-state-message"};

JobState jobState(int id) {
    ipp_t* request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                            cups().ippPort(), "/jobs/%d", id);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr,
                         JobAttributes);
    const Response response(request);
    if (!response.ok())
        return {};
    // The job's attributes follow the operation attributes.
    ipp_attribute_t* attribute = cups().ippFirstAttribute(response.get());
    while (attribute && cups().ippGetGroupTag(attribute) != IPP_TAG_JOB)
        attribute = cups().ippNextAttribute(response.get());
    int ignored = 0;
    return readJobState(attribute, response.get(), &ignored);
}

// The states of this user's jobs on a queue that are not finished yet.
QHash<int, JobState> unfinishedJobs(const QString& queue, bool* answered) {
    ipp_t* request = newRequest(IPP_OP_GET_JOBS);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                        printerUri(queue).constData());
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    cups().ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr,
                         JobAttributes);
    const Response response(request);
    QHash<int, JobState> jobs;
    *answered = response.ok();
    if (!*answered)
        return jobs;
    ipp_attribute_t* attribute = cups().ippFirstAttribute(response.get());
    while (attribute) {
        if (cups().ippGetGroupTag(attribute) != IPP_TAG_JOB) {
            attribute = cups().ippNextAttribute(response.get());
            continue;
        }
        int id = 0;
        const JobState state = readJobState(attribute, response.get(), &id);
        if (id > 0 && state.found)
            jobs.insert(id, state);
    }
    return jobs;
}

struct QueueState {
    bool found = false;
    bool stopped = false;
    bool accepting = true;
    QString message;
};

QueueState queueState(const QString& queue) {
    ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                        printerUri(queue).constData());
    static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs",
                                         "printer-state-message"};
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                         wanted);
    const Response response(request);
    QueueState result;
    if (!response.ok())
        return result;
    result.found = true;
    if (ipp_attribute_t* state = cups().ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
        result.stopped = cups().ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t* accepting =
            cups().ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        result.accepting = cups().ippGetBoolean(accepting, 0);
    if (ipp_attribute_t* message =
            cups().ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT))
        result.message = QString::fromUtf8(cups().ippGetString(message, 0, nullptr));
    return result;
}

// A state message of CUPS in the user's words. CUPS and the printer applications write their stock
// messages in English; a reason that an administrator gave (cupsdisable -r) is kept as it is. "Idle." and
// the like are left over from before the queue stopped and say nothing then.
QString stateMessageText(const QString& message) {
    struct Stock {
        const char* english;
        const char* chinese;
    };
    static const Stock stock[] = {
        {"Paused", "已暂停"},
        {"Stopped", "已停止"},
        {"Idle", ""},
        {"Ready to print", ""},
        {"Rejecting Jobs", "拒绝接受打印任务"},
        {"Unplugged or turned off", "未连接或已关机"},
        {"Printer stopped due to backend errors; please consult the error_log file for details",
         "打印机因后端程序出错而停止"},
        {"The printer is not responding", "打印机无响应"},
        {"Printer is not responding", "打印机无响应"},
        {"The printer is unreachable at this time", "暂时无法连接打印机"},
        {"Waiting for printer to become available", "正在等待打印机"},
        {"Connecting to printer", "正在连接打印机"},
        {"The printer is in use", "打印机正忙"},
        {"Out of paper", "缺纸"},
        {"Media empty", "缺纸"},
        {"Media jam", "卡纸"},
        {"Cover open", "机盖打开"},
        {"Offline", "脱机"},
    };
    QString text = message.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    for (const Stock& entry : stock)
        if (text.compare(QLatin1String(entry.english), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(entry.chinese);
    return text;
}

QString withMessage(const QString& reason, const QString& message) {
    const QString state = stateMessageText(message);
    return state.isEmpty() ? reason : reason + QStringLiteral("（") + state + QStringLiteral("）");
}

int dots(int hundredthsMm, int dpi) {
    return int(std::lround(hundredthsMm * double(dpi) / 2540.0));
}

} // namespace

CupsPrinter::CupsPrinter() : names(cupsQueueNames()) {
    // The system's default queue; without one, the only queue. Among several, none until the user
    // chooses: a card never goes to a printer nobody chose.
    index = int(names.indexOf(cupsDefaultQueue()));
    if (index < 0 && names.size() == 1)
        index = 0;
}

CupsPrinter::~CupsPrinter() {
    if (painter.isActive())
        Abort();
}

QString CupsPrinter::queue() const {
    return index >= 0 ? names.at(index) : QString();
}

void CupsPrinter::SetPrinterIndex(int newIndex) {
    if (newIndex < 0 || newIndex >= names.size())
        throw PrintError("printer index out of range");
    if (painter.isActive())
        throw PrintError("cannot change the printer during a job");
    if (newIndex != index) {
        index = newIndex;
        loaded = false;
        papers.clear();
        info.reset();
        sent.clear();
    }
}

void CupsPrinter::loadQueue() const {
    if (loaded || index < 0)
        return;
    loaded = true;
    auto queueInfo = std::make_shared<CupsQueueInfo>();
    queueInfo->dest = cups().cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue().toUtf8().constData(), nullptr);
    if (queueInfo->dest)
        queueInfo->dinfo = cups().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, queueInfo->dest);
    if (!queueInfo->dinfo) {
        qWarning("CUPS does not describe the queue %s: %s", qPrintable(queue()),
                 cups().cupsLastErrorString());
        return;
    }
    info = queueInfo;
    if (ipp_attribute_t* resolution =
            cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, info->dest, info->dinfo, "printer-resolution")) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = cups().ippGetResolution(resolution, 0, &y, &units);
        const double perInch = units == IPP_RES_PER_CM ? 2.54 : 1.0;
        if (x > 0 && y > 0) {
            dpiX = int(std::lround(x * perInch));
            dpiY = int(std::lround(y * perInch));
        }
    }
}

const CupsPrinter::Paper& CupsPrinter::paperFor(const QSizeF& cardMm) const {
    loadQueue();
    const bool turned = orientation == QPageLayout::Landscape;
    const QString key =
        QStringLiteral("%1x%2%3").arg(cardMm.width()).arg(cardMm.height()).arg(turned ? 'L' : 'P');
    auto known = papers.constFind(key);
    if (known != papers.cend())
        return *known;

    Paper paper;
    cups_size_t size{};
    // The queue's paper when the card's is not known or not listed. CUPS's notion of
    // a queue's default is not to be trusted when its printer reports none, so A4
    // (the paper of this country) comes first.
    const bool haveDefault =
        info && (cups().cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, info->dest, info->dinfo, "iso_a4_210x297mm",
                                               CUPS_MEDIA_FLAGS_DEFAULT, &size) ||
                 cups().cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, info->dest, info->dinfo,
                                                CUPS_MEDIA_FLAGS_DEFAULT, &size));
    if (cardMm.isEmpty()) {
        // No card size: that paper, asked for by name so that the page and the paper agree.
        if (haveDefault)
            paper = {QByteArray(size.media),
                     size.width,
                     size.length,
                     size.left,
                     size.top,
                     size.right,
                     size.bottom};
        else
            paper = {QByteArray(), 21000, 29700, 0, 0, 0, 0};
    } else {
        // A landscape card goes on paper of its height × width, turned.
        const int width = int(std::lround((turned ? cardMm.height() : cardMm.width()) * 100));
        const int length = int(std::lround((turned ? cardMm.width() : cardMm.height()) * 100));
        cups_size_t match{};
        if (info && cups().cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, info->dest, info->dinfo, width, length,
                                                  CUPS_MEDIA_FLAGS_DEFAULT, &match)) {
            paper = {
                QByteArray(match.media), width, length, match.left, match.top, match.right, match.bottom};
        } else {
            // A size the queue does not list: asked for as a custom size, with the
            // margins of its usual paper. The queue refuses it if it cannot.
            paper.media = QStringLiteral("Custom.%1x%2mm").arg(width / 100.0).arg(length / 100.0).toUtf8();
            paper.width = width;
            paper.length = length;
            if (haveDefault) {
                paper.left = size.left;
                paper.top = size.top;
                paper.right = size.right;
                paper.bottom = size.bottom;
            }
        }
    }
    return *papers.insert(key, paper);
}

int CupsPrinter::ResolutionX() const {
    loadQueue();
    return dpiX;
}

int CupsPrinter::ResolutionY() const {
    loadQueue();
    return dpiY;
}

int CupsPrinter::PhysicalOffsetY() const {
    const Paper& paper = paperFor(cardSizeMm);
    // Turned a quarter to the left, the card's top runs along the paper's left edge.
    return orientation == QPageLayout::Landscape ? dots(paper.left, dpiX) : dots(paper.top, dpiY);
}

int CupsPrinter::PhysicalOffsetX() const {
    const Paper& paper = paperFor(cardSizeMm);
    // Turned, the card's left side runs along the paper's bottom edge; the page is
    // drawn at the horizontal resolution throughout.
    return dots(orientation == QPageLayout::Landscape ? paper.bottom : paper.left, dpiX);
}

void CupsPrinter::BeginDoc() {
    if (painter.isActive())
        throw PrintError("a print job is already under way");
    if (index < 0)
        throw PrintError(text(NoPrinterChosenText(*this)));
    jobPaper = paperFor(cardSizeMm);
    const int dpi = dpiX;

    document.clear();
    buffer = std::make_unique<QBuffer>(&document);
    buffer->open(QIODevice::WriteOnly);
    const QSizeF paperMm(jobPaper.width / 100.0, jobPaper.length / 100.0);
    // The page is the paper as it goes in; a wide paper is kept short side first, turned.
    const bool wide = paperMm.width() > paperMm.height();
    if (!beginPdf(buffer.get(), dpi,
                  pdfPageLayout(wide ? paperMm.transposed() : paperMm,
                                wide ? QPageLayout::Landscape : QPageLayout::Portrait))) {
        buffer.reset();
        throw PrintError("cannot start the page of the print job");
    }
    if (orientation == QPageLayout::Landscape) {
        // The card is drawn turned a quarter to the left: its top along the paper's
        // left edge, its left side along the paper's bottom edge.
        painter.translate(0, dots(jobPaper.length, dpi));
        painter.rotate(-90);
        painter.translate(dots(jobPaper.bottom, dpi), dots(jobPaper.left, dpi));
    } else {
        painter.translate(dots(jobPaper.left, dpi), dots(jobPaper.top, dpi));
    }
}

void CupsPrinter::EndDoc() {
    if (!painter.isActive())
        return;
    const bool ended = endPdf();
    buffer.reset();
    const QByteArray page = std::exchange(document, QByteArray());
    if (!ended)
        throw PrintError("cannot complete the page of the print job");
    submit(page, jobPaper);
    ConfirmJobs();
}

void CupsPrinter::Abort() {
    endPdf();
    buffer.reset();
    document.clear();
}

int CupsPrinter::unfinishedCount() const {
    return int(std::count_if(sent.cbegin(), sent.cend(), [](const SentJob& job) { return !job.settled; }));
}

void CupsPrinter::waitForRoom() {
    QElapsedTimer stalled;
    stalled.start();
    int unfinished = unfinishedCount();
    while (unfinished >= maxUnfinished) {
        // The window stays painted while the printer catches up, and says what it waits for; CUPS is
        // asked again twice a second.
        for (int slice = 0; slice < 5; ++slice) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            QThread::msleep(100);
        }
        if (waitObserver && !waitObserver({queue(), SentCount(), CompletedCount(), stalled.elapsed()}))
            CancelBatch();
        ConfirmJobs();
        const int now = unfinishedCount();
        if (now < unfinished)
            stalled.restart();
        else if (stalled.elapsed() > StalledAfterMs)
            for (const SentJob& job : std::as_const(sent))
                if (!job.settled)
                    fail(job.position,
                         QStringLiteral("打印机“%1”长时间没有完成打印任务 %2").arg(queue()).arg(job.id));
        unfinished = now;
    }
}

void CupsPrinter::submit(const QByteArray& page, const Paper& paper) {
    waitForRoom();
    const QByteArray name = queue().toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    const int position = int(sent.size());
    cups_option_t* options = nullptr;
    int count = 0;
    if (!paper.media.isEmpty())
        count = cups().cupsAddOption("media", paper.media.constData(), count, &options);
    const int id =
        cups().cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), count, options);
    cups().cupsFreeOptions(count, options);
    if (id <= 0)
        fail(position, QStringLiteral("打印机“%1”没有接受打印任务：%2").arg(queue(), lastCupsError()));

    bool sentWhole = cups().cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), id, jobTitle.constData(),
                                              CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    sentWhole = sentWhole && cups().cupsWriteRequestData(CUPS_HTTP_DEFAULT, page.constData(),
                                                         size_t(page.size())) == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cups().cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    if (!sentWhole || finished > IPP_STATUS_OK_CONFLICTING) {
        const QString reason = lastCupsError();
        cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
        fail(position, QStringLiteral("打印任务 %1 没有送到打印机“%2”：%3").arg(id).arg(queue(), reason));
    }
    sent.append({id, position, false});
}

QList<int> CupsPrinter::SentJobs() const {
    QList<int> ids;
    for (const SentJob& job : sent)
        ids << job.id;
    return ids;
}

void CupsPrinter::CheckReady() {
    sent.clear();
    if (index < 0)
        throw PrintError(text(NoPrinterChosenText(*this)));
    const QueueState state = queueState(queue());
    if (!state.found)
        throw PrintError(
            text(QStringLiteral("打印机“%1”不存在或无法连接：%2").arg(queue(), lastCupsError())));
    if (state.stopped)
        throw PrintError(text(withMessage(QStringLiteral("打印机“%1”已停止").arg(queue()), state.message)));
    if (!state.accepting)
        throw PrintError(text(QStringLiteral("打印机“%1”拒绝接受打印任务").arg(queue())));
}

void CupsPrinter::ConfirmJobs() {
    int first = 0;
    while (first < sent.size() && sent.at(first).settled)
        ++first;
    if (first == sent.size())
        return;
    bool answered = false;
    const QHash<int, JobState> unfinished = unfinishedJobs(queue(), &answered);
    if (!answered)
        fail(sent.at(first).position,
             QStringLiteral("无法查询打印机“%1”的打印任务：%2").arg(queue(), lastCupsError()));
    const QueueState printer = queueState(queue());
    for (int i = first; i < sent.size(); ++i) {
        SentJob& job = sent[i];
        if (job.settled)
            continue;
        const JobState state = unfinished.contains(job.id) ? unfinished.value(job.id) : jobState(job.id);
        job.started = job.started || state.started;
        if (!state.found)
            fail(job.position, QStringLiteral("打印任务 %1 已丢失").arg(job.id));
        switch (state.state) {
        case IPP_JSTATE_COMPLETED:
            job.settled = true;
            job.completed = true;
            break;
        case IPP_JSTATE_ABORTED:
            fail(job.position, withMessage(QStringLiteral("打印任务 %1 被中止").arg(job.id), state.message));
        case IPP_JSTATE_CANCELED:
            fail(job.position, QStringLiteral("打印任务 %1 被取消").arg(job.id));
        case IPP_JSTATE_HELD:
            fail(job.position, QStringLiteral("打印任务 %1 被挂起，没有打印").arg(job.id));
        default: // pending or processing: CUPS holds it
            if (printer.found && printer.stopped)
                fail(job.position,
                     withMessage(
                         QStringLiteral("打印任务 %1 停在已停止的打印机“%2”上").arg(job.id).arg(queue()),
                         printer.message));
            break;
        }
    }
}

bool CupsPrinter::cancelUnlessStarted(SentJob& job) {
    job.settled = true;
    if (job.started)
        return false;
    JobState state = jobState(job.id);
    // A job CUPS no longer knows (its queue deleted, say) may have printed before it went.
    if (!state.found || state.started)
        return false;
    if (state.state == IPP_JSTATE_PENDING || state.state == IPP_JSTATE_HELD ||
        state.state == IPP_JSTATE_STOPPED) {
        if (cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, queue().toUtf8().constData(), job.id, 0) >
            IPP_STATUS_OK_CONFLICTING)
            qWarning("cannot cancel print job %d: %s", job.id, cups().cupsLastErrorString());
        // It may have started between the question and the cancel.
        state = jobState(job.id);
        if (!state.found || state.started)
            return false;
    }
    return true;
}

void CupsPrinter::fail(int from, const QString& reason, bool byUser) {
    // Jobs that CUPS began to process may be on paper: they are left alone, and reported.
    QList<int> started;
    for (SentJob& job : sent) {
        if (job.position < from || job.settled)
            continue;
        if (!cancelUnlessStarted(job))
            started << job.position;
    }
    throw JobFailed(from, text(reason), started, byUser);
}

void CupsPrinter::CancelBatch() {
    int first = 0;
    while (first < sent.size() && sent.at(first).settled)
        ++first;
    if (first < sent.size())
        fail(sent.at(first).position, QStringLiteral("批量打印已取消"), true);
}

int CupsPrinter::CompletedCount() const {
    return int(std::count_if(sent.cbegin(), sent.cend(), [](const SentJob& job) { return job.completed; }));
}
