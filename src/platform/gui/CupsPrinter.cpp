#include "CupsPrinter.h"

#include "CupsLibrary.h"
#include "CupsQueues.h"

#include <QBuffer>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// The library: a CupsPrinter calls it only for a queue that CUPS listed, so it is loaded by then.
const CupsLibrary& cups() {
    return cupsLibrary();
}

} // namespace

namespace {

// A size a queue lists: CUPS's name for it (what a job asks for), its size and margins.
struct ListedSize {
    cups_size_t size;
    QString shown; // as the user knows it: "A4", "Letter", "100×150 毫米"
};

// Custom sizes a queue takes, in hundredths of a millimetre.
struct CustomRange {
    int minWidth = 0;
    int maxWidth = 0;
    int minLength = 0;
    int maxLength = 0;

    bool holds(int width, int length) const {
        return width >= minWidth && width <= maxWidth && length >= minLength && length <= maxLength;
    }
};

// The paper a queue says it takes.
struct QueueMedia {
    QList<ListedSize> sizes;
    QList<CustomRange> ranges;
};

} // namespace

// The current queue as CUPS describes it: the destination and its supported
// values. Freed with the last copy.
struct CupsQueueInfo {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* dinfo = nullptr;
    std::optional<QueueMedia> media; // read when paper is first asked for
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
    bool answered = true; // false: CUPS did not answer, so nothing is known of the job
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
    if (!response.ok()) {
        JobState unknown;
        unknown.answered =
            response.get() && cups().ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND;
        return unknown;
    }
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
    bool gone = false; // CUPS answered that there is no such queue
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
    if (!response.ok()) {
        result.gone = response.get() && cups().ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND;
        return result;
    }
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

// Two lengths in hundredths of a millimetre that are the same paper: drivers round their sizes.
constexpr int SamePaperHundredths = 50;

bool samePaper(int width, int length, int otherWidth, int otherLength) {
    return std::abs(width - otherWidth) <= SamePaperHundredths &&
           std::abs(length - otherLength) <= SamePaperHundredths;
}

// Millimetres to a tenth, as a user reads them: "170", "215.9".
QString mmText(int hundredths) {
    return QString::number(std::round(hundredths / 10.0) / 10.0);
}

QString sizeText(int width, int length) {
    return QStringLiteral("%1×%2 毫米").arg(mmText(width), mmText(length));
}

// CUPS marks the entries of its list that have no margins with this, after the paper's own name.
constexpr QByteArrayView BorderlessMark("_borderless");

QByteArray withoutBorderlessMark(QByteArray media) {
    if (media.endsWith(BorderlessMark))
        media.chop(BorderlessMark.size());
    return media;
}

// The name a user knows a paper by: its usual short name (A4, Letter, EnvDL), else its size.
QString shownPaper(const char* media, int width, int length) {
    const QByteArray name = withoutBorderlessMark(media);
    const pwg_media_t* pwg = cups().pwgMediaForPWG(name.constData());
    if (pwg && pwg->ppd && *pwg->ppd && !std::isdigit(static_cast<unsigned char>(*pwg->ppd)))
        return QString::fromUtf8(pwg->ppd);
    return sizeText(width, length);
}

// A range of one dimension of media-size-supported: a range, or a single size.
bool dimensionRange(ipp_t* size, const char* name, int* low, int* high) {
    ipp_attribute_t* dimension = cups().ippFindAttribute(size, name, IPP_TAG_ZERO);
    if (!dimension)
        return false;
    if (cups().ippGetValueTag(dimension) == IPP_TAG_RANGE) {
        *low = cups().ippGetRange(dimension, 0, high);
        return true;
    }
    *low = *high = cups().ippGetInteger(dimension, 0);
    return cups().ippGetValueTag(dimension) == IPP_TAG_INTEGER;
}

QueueMedia readQueueMedia(cups_dest_t* dest, cups_dinfo_t* dinfo) {
    QueueMedia media;
    const int count = cups().cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, dinfo, CUPS_MEDIA_FLAGS_DEFAULT);
    QSet<QByteArray> names;
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        if (!cups().cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, dinfo, i, CUPS_MEDIA_FLAGS_DEFAULT,
                                            &size))
            continue;
        const QByteArray name(size.media);
        if (names.contains(name))
            continue;
        names.insert(name);
        media.sizes.append({size, shownPaper(size.media, size.width, size.length)});
    }
    // Custom sizes: the ranges among the sizes supported, and the least and greatest custom size named.
    if (ipp_attribute_t* sizes = cups().cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, dinfo, "media-size")) {
        for (int i = 0; i < cups().ippGetCount(sizes); ++i) {
            ipp_t* size = cups().ippGetCollection(sizes, i);
            CustomRange range;
            if (size && dimensionRange(size, "x-dimension", &range.minWidth, &range.maxWidth) &&
                dimensionRange(size, "y-dimension", &range.minLength, &range.maxLength) &&
                (range.minWidth < range.maxWidth || range.minLength < range.maxLength))
                media.ranges.append(range);
        }
    }
    if (media.ranges.isEmpty()) {
        if (ipp_attribute_t* named = cups().cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, dinfo, "media")) {
            std::optional<QSize> least;
            std::optional<QSize> greatest;
            for (int i = 0; i < cups().ippGetCount(named); ++i) {
                const char* name = cups().ippGetString(named, i, nullptr);
                const bool min = name && !strncmp(name, "custom_min_", 11);
                if (!min && !(name && !strncmp(name, "custom_max_", 11)))
                    continue;
                // CUPS answers a made-up size in one buffer: read at once.
                if (const pwg_media_t* pwg = cups().pwgMediaForPWG(name))
                    (min ? least : greatest) = QSize(pwg->width, pwg->length);
            }
            if (least && greatest)
                media.ranges.append({least->width(), greatest->width(), least->height(), greatest->height()});
        }
    }
    return media;
}

// What a queue offers, as a user reads it: its sizes (the first few, and how many), then its custom
// sizes.
QString offerText(const QueueMedia& media) {
    constexpr qsizetype MostNamed = 10;
    QStringList shown;
    for (const ListedSize& size : media.sizes)
        if (!shown.contains(size.shown))
            shown << size.shown;
    // The office papers first: a card may go on them.
    static const QStringList office{QStringLiteral("A4"), QStringLiteral("Letter"), QStringLiteral("A5"),
                                    QStringLiteral("Legal"), QStringLiteral("A3")};
    std::stable_partition(shown.begin(), shown.end(),
                          [](const QString& name) { return office.contains(name); });
    QString text = shown.mid(0, MostNamed).join(QStringLiteral("、"));
    if (shown.size() > MostNamed)
        text += QStringLiteral(" 等 %1 种纸张").arg(shown.size());
    for (const CustomRange& range : media.ranges)
        text += (text.isEmpty() ? QString() : QStringLiteral("，以及 ")) +
                QStringLiteral("%1～%2×%3～%4 毫米的自定义尺寸")
                    .arg(mmText(range.minWidth), mmText(range.maxWidth), mmText(range.minLength),
                         mmText(range.maxLength));
    return text;
}

// The size a queue lists for paper of width × length, either way round (upright first).
const ListedSize* listedSize(const QueueMedia& media, int width, int length) {
    for (const bool turned : {false, true})
        for (const ListedSize& listed : media.sizes)
            if (samePaper(listed.size.width, listed.size.length, turned ? length : width,
                          turned ? width : length))
                return &listed;
    return nullptr;
}

// The standard paper of a name: a PWG name (iso_a4_210x297mm), the short name of a PPD (A4, Letter) or
// a legacy name (a4, letter).
const pwg_media_t* standardPaper(const QString& name) {
    const QByteArray utf8 = name.trimmed().toUtf8();
    if (utf8.isEmpty())
        return nullptr;
    QByteArray capitalised = utf8;
    capitalised[0] = char(std::toupper(static_cast<unsigned char>(capitalised[0])));
    for (const auto lookUp : {cups().pwgMediaForPWG, cups().pwgMediaForPPD, cups().pwgMediaForLegacy})
        for (const QByteArray& spelt : {utf8, capitalised, utf8.toLower()})
            if (const pwg_media_t* found = lookUp(spelt.constData()))
                return found;
    return nullptr;
}

// The size a queue lists under a sheet's name: CUPS's name for it, the paper's own name, or the name a
// user knows it by, in any letter case; else the size of the standard paper of that name.
const ListedSize* listedSheet(const QueueMedia& media, const QString& name) {
    const QString wanted = name.trimmed();
    for (const ListedSize& listed : media.sizes) {
        if (QString::fromUtf8(listed.size.media).compare(wanted, Qt::CaseInsensitive) == 0 ||
            QString::fromUtf8(withoutBorderlessMark(listed.size.media))
                    .compare(wanted, Qt::CaseInsensitive) == 0 ||
            listed.shown.compare(wanted, Qt::CaseInsensitive) == 0)
            return &listed;
    }
    if (const pwg_media_t* standard = standardPaper(wanted))
        for (const ListedSize& listed : media.sizes)
            if (samePaper(listed.size.width, listed.size.length, standard->width, standard->length))
                return &listed;
    return nullptr;
}

// The paper of a queue, read once.
const QueueMedia* mediaOf(CupsQueueInfo* info) {
    if (!info)
        return nullptr;
    if (!info->media)
        info->media = readQueueMedia(info->dest, info->dinfo);
    return &*info->media;
}

// The paper a queue feeds when nothing else is asked for. CUPS's notion of a queue's default is not to be
// trusted when its printer reports none, so A4 (the paper of this country) comes first.
bool usualPaper(const CupsQueueInfo* info, cups_size_t* size) {
    return info && (cups().cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, info->dest, info->dinfo,
                                                  "iso_a4_210x297mm", CUPS_MEDIA_FLAGS_DEFAULT, size) ||
                    cups().cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, info->dest, info->dinfo,
                                                   CUPS_MEDIA_FLAGS_DEFAULT, size));
}

// The sizes a queue lists, into what a paper check answers.
void offer(PaperFit& fit, const QueueMedia* media) {
    if (!media)
        return;
    for (const ListedSize& listed : media->sizes) {
        const QString name = QString::fromUtf8(withoutBorderlessMark(listed.size.media));
        if (!fit.offeredMedia.contains(name)) {
            fit.offeredMedia << name;
            fit.offered << listed.shown;
        }
    }
}

} // namespace

namespace {

// The queue a run starts with: the system's default queue; without one, the only queue. Among several,
// none until the user chooses: a card never goes to a printer nobody chose.
int startingQueue(const QStringList& names) {
    int index = int(names.indexOf(cupsDefaultQueue()));
    if (index < 0 && names.size() == 1)
        index = 0;
    return index;
}

} // namespace

CupsPrinter::CupsPrinter() : names(cupsQueueNames()) {
    index = startingQueue(names);
    namesRead.start();
}

QStringList CupsPrinter::Printers() const {
    refreshQueues();
    return names;
}

int CupsPrinter::PrinterIndex() const {
    refreshQueues();
    return index;
}

void CupsPrinter::refreshQueues() const {
    if (namesRead.isValid() && namesRead.elapsed() < QueueListMaxAgeMs)
        return;
    // The queue a job or a batch is printing on stays as it is until they are done.
    if (painter.isActive() || unfinishedCount() > 0)
        return;
    namesRead.start();
    const QStringList now = cupsQueueNames();
    // No answer (CUPS restarting, say) is no reason to forget the printer chosen.
    if (now.isEmpty() || now == names)
        return;
    const QString chosen = queue();
    names = now;
    if (chosen.isEmpty()) {
        index = startingQueue(names);
    } else {
        index = int(names.indexOf(chosen));
        if (index < 0) { // the current queue is gone: nothing of it is kept
            loaded = false;
            papers.clear();
            info.reset();
        }
    }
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
        // The page is a PDF drawn at one resolution across and down, whatever the printer's dots are
        // (a driver may name 360 × 360 dpi "361x360dpi"): a second one down would scale the card.
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = cups().ippGetResolution(resolution, 0, &y, &units);
        const double perInch = units == IPP_RES_PER_CM ? 2.54 : 1.0;
        if (x > 0 && y > 0)
            dpiX = int(std::lround(x * perInch));
    }
}

const CupsPrinter::Paper& CupsPrinter::paperFor(const QSizeF& cardMm) const {
    loadQueue();
    const bool turned = orientation == QPageLayout::Landscape;
    const QString key = QStringLiteral("%1x%2%3 %4")
                            .arg(cardMm.width())
                            .arg(cardMm.height())
                            .arg(turned ? QLatin1Char('L') : QLatin1Char('P'))
                            .arg(sheet);
    auto known = papers.constFind(key);
    if (known != papers.cend())
        return *known;

    Paper paper;
    if (cardMm.isEmpty()) {
        // No card size: the queue's usual paper, asked for by name so that the page and the paper agree.
        cups_size_t size{};
        if (usualPaper(info.get(), &size))
            paper = {QByteArray(size.media),
                     size.width,
                     size.length,
                     size.left,
                     size.top,
                     size.right,
                     size.bottom};
        else
            paper = {QByteArray(), 21000, 29700, 0, 0, 0, 0};
        paper.cardWidth = paper.width;
        paper.cardLength = paper.length;
    } else {
        // A landscape card goes on paper of its height × width, turned.
        const int width = int(std::lround((turned ? cardMm.height() : cardMm.width()) * 100));
        const int length = int(std::lround((turned ? cardMm.width() : cardMm.height()) * 100));
        paper = sheet.isEmpty() ? cardPaper(width, length) : sheetPaper(width, length);
    }
    return *papers.insert(key, paper);
}

CupsPrinter::Paper CupsPrinter::cardPaper(int width, int length) const {
    Paper paper;
    paper.width = paper.cardWidth = width;
    paper.length = paper.cardLength = length;
    const QueueMedia* media = mediaOf(info.get());
    offer(paper.fit, media);
    paper.fit.paper =
        sizeText(int(std::lround(cardSizeMm.width() * 100)), int(std::lround(cardSizeMm.height() * 100)));
    if (const ListedSize* listed = media ? listedSize(*media, width, length) : nullptr) {
        paper.media = QByteArray(listed->size.media);
        paper.left = listed->size.left;
        paper.top = listed->size.top;
        paper.right = listed->size.right;
        paper.bottom = listed->size.bottom;
        return paper;
    }
    // A size the queue does not list: asked for as a custom size, with the margins of its usual paper.
    paper.media = QStringLiteral("Custom.%1x%2mm").arg(width / 100.0).arg(length / 100.0).toUtf8();
    cups_size_t usual{};
    if (usualPaper(info.get(), &usual)) {
        paper.left = usual.left;
        paper.top = usual.top;
        paper.right = usual.right;
        paper.bottom = usual.bottom;
    }
    // A queue that tells nothing of its paper is not held to it.
    if (!media || (media->sizes.isEmpty() && media->ranges.isEmpty()) ||
        std::any_of(media->ranges.cbegin(), media->ranges.cend(),
                    [&](const CustomRange& range) { return range.holds(width, length); }))
        return paper;
    paper.fit.fits = false;
    paper.fit.problem = QStringLiteral("打印机“%1”不能使用 %2的请柬纸（它只支持 %3）。")
                            .arg(queue(), paper.fit.paper, offerText(*media));
    return paper;
}

CupsPrinter::Paper CupsPrinter::sheetPaper(int cardWidth, int cardLength) const {
    Paper paper;
    paper.onSheet = true;
    paper.width = paper.cardWidth = cardWidth;
    paper.length = paper.cardLength = cardLength;
    const QueueMedia* media = mediaOf(info.get());
    offer(paper.fit, media);
    const QString offered = media ? offerText(*media) : QString();
    cups_size_t size{};
    if (const ListedSize* listed = media ? listedSheet(*media, sheet) : nullptr) {
        size = listed->size;
        paper.fit.paper = listed->shown;
    } else if (const pwg_media_t* standard = standardPaper(sheet)) {
        // A standard paper the queue does not list: asked for by its name, with the margins of the
        // queue's usual paper.
        usualPaper(info.get(), &size);
        qstrncpy(size.media, standard->pwg, sizeof(size.media));
        size.width = standard->width;
        size.length = standard->length;
        paper.fit.paper = shownPaper(standard->pwg, standard->width, standard->length);
        if (media) {
            paper.fit.fits = false;
            paper.fit.problem = QStringLiteral("打印机“%1”没有 %2 纸（它只支持 %3）。")
                                    .arg(queue(), paper.fit.paper, offered);
        }
    } else {
        // No page can be made of a paper nobody knows.
        paper.known = false;
        paper.fit.fits = false;
        paper.fit.paper = sheet;
        paper.fit.problem =
            media
                ? QStringLiteral("打印机“%1”没有名为“%2”的纸张（它只支持 %3）。").arg(queue(), sheet, offered)
                : QStringLiteral("不认识名为“%1”的纸张。").arg(sheet);
        return paper;
    }
    paper.media = QByteArray(size.media);
    paper.width = size.width;
    paper.length = size.length;
    // The card's part of the sheet shares its top and left edges; its other edges are on the sheet.
    paper.left = size.left;
    paper.top = size.top;
    paper.right = std::max(0, size.right - (size.width - cardWidth));
    paper.bottom = std::max(0, size.bottom - (size.length - cardLength));
    if (paper.fit.fits &&
        (cardWidth > size.width + SamePaperHundredths || cardLength > size.length + SamePaperHundredths)) {
        paper.fit.fits = false;
        paper.fit.problem = QStringLiteral("%1的请柬放不进打印机“%2”的 %3 纸（%4）。")
                                .arg(sizeText(int(std::lround(cardSizeMm.width() * 100)),
                                              int(std::lround(cardSizeMm.height() * 100))),
                                     queue(), paper.fit.paper, sizeText(size.width, size.length));
    }
    return paper;
}

PaperFit CupsPrinter::CheckPaper() const {
    return paperFor(cardSizeMm).fit;
}

void CupsPrinter::SetSheet(const QString& media) {
    sheet = media.trimmed();
}

int CupsPrinter::ResolutionX() const {
    loadQueue();
    return dpiX;
}

int CupsPrinter::ResolutionY() const {
    loadQueue();
    return dpiX;
}

int CupsPrinter::PhysicalOffsetY() const {
    const Paper& paper = paperFor(cardSizeMm);
    // Turned a quarter to the left, the card's top runs along the paper's left edge.
    return orientation == QPageLayout::Landscape ? dots(paper.left, dpiX) : dots(paper.top, dpiX);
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
    // Nothing is printed on paper the printer cannot take unless the user said to send it anyway.
    if (!jobPaper.known || (!jobPaper.fit.fits && !sendUnlisted))
        throw PrintError(text(jobPaper.fit.problem));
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
        // left edge, its left side along the bottom edge of its part of the paper (on a
        // sheet, the part at the top-left corner).
        painter.translate(0, dots(jobPaper.cardLength, dpi));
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

void CupsPrinter::submit(const QByteArray& page, const Paper& paper) {
    const QByteArray name = queue().toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    const int position = int(sent.size());
    cups_option_t* options = nullptr;
    int count = 0;
    // Everything that decides where a text lands, so that no default of the queue can move it: the
    // page as it is (already turned for a landscape card), unscaled, once, on one side, one to a sheet.
    static const std::pair<const char*, const char*> asDrawn[] = {
        {"orientation-requested", "3"}, {"print-scaling", "none"}, {"fit-to-page", "false"}, {"copies", "1"},
        {"sides", "one-sided"},         {"number-up", "1"}};
    for (const auto& [option, value] : asDrawn)
        count = cups().cupsAddOption(option, value, count, &options);
    if (!paper.media.isEmpty())
        count = cups().cupsAddOption("media", paper.media.constData(), count, &options);
    // The page is the sheet, the card drawn at its top-left corner: it stays there.
    if (paper.onSheet)
        count = cups().cupsAddOption("position", "top-left", count, &options);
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
    if (!answered) {
        const QString reason = lastCupsError();
        if (queueState(queue()).gone)
            fail(sent.at(first).position, QStringLiteral("打印机“%1”已被删除").arg(queue()));
        fail(sent.at(first).position,
             QStringLiteral("无法查询打印机“%1”的打印任务：%2").arg(queue(), reason));
    }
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
    JobState state = jobState(job.id);
    // A job CUPS no longer knows (its queue deleted, say) may have printed before it went, when it was
    // seen started; one seen waiting every time never reached the printer. When CUPS does not answer,
    // nothing is known.
    if (!state.found)
        return state.answered && !job.started;
    job.started = job.started || state.started;
    if (state.state == IPP_JSTATE_COMPLETED || state.state == IPP_JSTATE_PROCESSING)
        return false; // a card being printed is never cut off
    if (state.state == IPP_JSTATE_CANCELED || state.state == IPP_JSTATE_ABORTED)
        return !job.started;
    // Pending, held or stopped: cancelled, also when it had started, since CUPS would send a started
    // job that it put back to wait once more, and the card would print twice.
    if (cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, queue().toUtf8().constData(), job.id, 0) >
        IPP_STATUS_OK_CONFLICTING)
        qWarning("cannot cancel print job %d: %s", job.id, cups().cupsLastErrorString());
    // It may have started between the question and the cancel.
    state = jobState(job.id);
    job.started = job.started || (state.found && state.started);
    return !job.started;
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

QList<int> CupsPrinter::TakeCompleted() {
    QList<int> completed;
    for (SentJob& job : sent)
        if (job.completed && !job.reported) {
            job.reported = true;
            completed << job.position;
        }
    return completed;
}

std::optional<QHash<int, JobStatus>> CupsPrinter::LookUpJobs(const QString&, const QList<int>& ids) const {
    if (names.isEmpty())
        return std::nullopt;
    QHash<int, JobStatus> found;
    for (const int id : ids) {
        if (id <= 0)
            continue;
        const JobState state = jobState(id);
        JobStatus status;
        if (!state.answered)
            return std::nullopt;
        if (!state.found) {
            found.insert(id, status); // CUPS no longer knows it
            continue;
        }
        status.started = state.started;
        status.processing = state.state == IPP_JSTATE_PROCESSING;
        switch (state.state) {
        case IPP_JSTATE_COMPLETED:
            status.state = JobStatus::State::Completed;
            break;
        case IPP_JSTATE_CANCELED:
            status.state = JobStatus::State::Failed;
            status.reason = QStringLiteral("打印任务 %1 被取消").arg(id);
            break;
        case IPP_JSTATE_ABORTED:
            status.state = JobStatus::State::Failed;
            status.reason = withMessage(QStringLiteral("打印任务 %1 被中止").arg(id), state.message);
            break;
        default:
            status.state = JobStatus::State::Queued;
            break;
        }
        found.insert(id, status);
    }
    return found;
}

int CupsPrinter::CompletedCount() const {
    return int(std::count_if(sent.cbegin(), sent.cend(), [](const SentJob& job) { return job.completed; }));
}
