#include "CupsQueues.h"

#include "CupsLibrary.h"

namespace {

// The library, past the point where a queue was asked for by name.
const CupsLibrary& cups() {
    return cupsLibrary();
}

// The destinations of this user, freed when it goes out of scope.
class Destinations {
public:
    // In the body: a member initializer would run before dests' own and see it reset to nullptr.
    // Without the CUPS library there are none.
    Destinations() {
        if (const CupsLibrary* library = loadCupsLibrary())
            count = library->cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    }
    ~Destinations() {
        if (dests)
            loadCupsLibrary()->cupsFreeDests(count, dests);
    }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    int count = 0;
    cups_dest_t* dests = nullptr;
};

} // namespace

QStringList cupsQueueNames() {
    const Destinations list;
    QStringList names;
    for (int i = 0; i < list.count; ++i) {
        if (list.dests[i].instance)
            continue;
        names << QString::fromUtf8(list.dests[i].name);
    }
    return names;
}

QString cupsDefaultQueue() {
    const Destinations list;
    for (int i = 0; i < list.count; ++i)
        if (list.dests[i].is_default && !list.dests[i].instance)
            return QString::fromUtf8(list.dests[i].name);
    return QString();
}

namespace {

const char* const MediaOption = "media";

// The destination of a queue in the list (instances left out); throws CupsError when there is none.
cups_dest_t& queueDestination(const Destinations& list, const QString& queue) {
    cups_dest_t* dest = cups().cupsGetDest(queue.toUtf8().constData(), nullptr, list.count, list.dests);
    if (!dest)
        throw CupsError(QStringLiteral("没有名为“%1”的打印机").arg(queue).toStdString());
    return *dest;
}

class SystemCupsQueueOptions final : public CupsQueueOptions {
public:
    // Without a default of CUPS's, the first queue: the one the program starts with.
    QString defaultQueue() override {
        const QString queue = cupsDefaultQueue();
        if (!queue.isEmpty())
            return queue;
        const QStringList names = cupsQueueNames();
        return names.isEmpty() ? QString() : names.first();
    }

    QString findQueue(const QString& name) override {
        const Destinations list;
        if (list.count == 0)
            return QString();
        const cups_dest_t* dest =
            cups().cupsGetDest(name.toUtf8().constData(), nullptr, list.count, list.dests);
        return dest && !name.isEmpty() ? QString::fromUtf8(dest->name) : QString();
    }

    QString defaultMedia(const QString& queue) override {
        const Destinations list;
        const cups_dest_t& dest = queueDestination(list, queue);
        return QString::fromUtf8(cups().cupsGetOption(MediaOption, dest.num_options, dest.options));
    }

    void setDefaultMedia(const QString& queue, const QString& media) override {
        const Destinations list;
        cups_dest_t& dest = queueDestination(list, queue);
        if (media.isEmpty())
            dest.num_options = cups().cupsRemoveOption(MediaOption, dest.num_options, &dest.options);
        else
            dest.num_options = cups().cupsAddOption(MediaOption, media.toUtf8().constData(), dest.num_options,
                                                    &dest.options);
        if (cups().cupsSetDests2(CUPS_HTTP_DEFAULT, list.count, list.dests) != 0)
            throw CupsError(QStringLiteral("无法保存打印机“%1”的设置：%2")
                                .arg(queue, QString::fromUtf8(cups().cupsLastErrorString()))
                                .toStdString());
    }
};

CupsQueueOptions* installedOptions = nullptr;

} // namespace

CupsQueueOptions& systemCupsQueueOptions() {
    static SystemCupsQueueOptions options;
    return options;
}

CupsQueueOptions& cupsQueueOptions() {
    return installedOptions ? *installedOptions : systemCupsQueueOptions();
}

CupsQueueOptions* setCupsQueueOptions(CupsQueueOptions* options) {
    CupsQueueOptions* previous = installedOptions;
    installedOptions = options;
    return previous;
}
