#pragma once

#include <QString>
#include <QStringList>

// The print queues of the CUPS server this program talks to (the one of the
// environment, usually the local one), as this user sees them.

// The queue names, instances left out, sorted as CUPS lists them. Empty when
// there are none or the server does not answer.
QStringList cupsQueueNames();
// This user's default queue (lpoptions' default, else the server's); empty when none.
QString cupsDefaultQueue();
