/*
 * Each lookup fetches a fresh destination list from CUPS, copies the names it needs into Qt
 * strings and frees the list on return.
 */
#include "CupsQueues.h"

#include <cups/cups.h>

namespace {

// The destinations of this user, freed when it goes out of scope.
class Destinations {
public:
    Destinations() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
    ~Destinations() { cupsFreeDests(count, dests); }
    // A copy would free the same array a second time.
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
        // An instance carries its queue's name, so listing it would repeat that name.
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
