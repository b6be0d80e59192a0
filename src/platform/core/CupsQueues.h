#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// The print queues of the CUPS server this program talks to (the one of the
// environment, usually the local one), as this user sees them.

// The queue names, instances left out, sorted as CUPS lists them. Empty when
// there are none or the server does not answer.
QStringList cupsQueueNames();
// This user's default queue (lpoptions' default, else the server's); empty when none.
QString cupsDefaultQueue();

// A CUPS call failed; what() carries CUPS's reason.
class CupsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the printer set-up asks of CUPS: which queues there are, and this user's default paper of a
// queue (the "media" option that `lpoptions -p QUEUE` shows). The real one talks to the CUPS server;
// tests install their own so that no real queue's options change.
class CupsQueueOptions {
public:
    virtual ~CupsQueueOptions() = default;

    // This user's default queue; empty when none.
    virtual QString defaultQueue() = 0;
    // The queue's name as CUPS spells it (CUPS ignores letter case); empty when there is no such queue.
    virtual QString findQueue(const QString& name) = 0;
    // This user's default paper of the queue, such as "Custom.240x170mm"; empty when none is set.
    // Throws CupsError when the queue is not there.
    virtual QString defaultMedia(const QString& queue) = 0;
    // Makes media this user's default paper of the queue; an empty media removes the option. Throws
    // CupsError when the queue is not there or the options cannot be saved.
    virtual void setDefaultMedia(const QString& queue, const QString& media) = 0;
};

// The options of the CUPS server this program talks to.
CupsQueueOptions& systemCupsQueueOptions();
// The queue options the program uses: the system's, unless another was installed.
CupsQueueOptions& cupsQueueOptions();
// Installs options to use instead of the system's (not owned; nullptr: the system's again). Returns the
// one installed before.
CupsQueueOptions* setCupsQueueOptions(CupsQueueOptions* options);
