#pragma once

#include "CupsQueues.h"

#include <QHash>
#include <QStringList>

// The CUPS side as the tests set it: which queues there are, the default, and the media each queue
// was given, in order.
class FakeCupsQueues final : public CupsQueueOptions {
public:
    FakeCupsQueues() : previous(setCupsQueueOptions(this)) {}
    ~FakeCupsQueues() override { setCupsQueueOptions(previous); }
    FakeCupsQueues(const FakeCupsQueues&) = delete;
    FakeCupsQueues& operator=(const FakeCupsQueues&) = delete;

    QString defaultQueue() override { return defaultName; }
    QString findQueue(const QString& name) override {
        for (const QString& queue : queues)
            if (queue.compare(name, Qt::CaseInsensitive) == 0)
                return queue;
        return QString();
    }
    QString defaultMedia(const QString& queue) override { return media.value(queue); }
    void setDefaultMedia(const QString& queue, const QString& value) override {
        if (refuse)
            throw CupsError("the server refused the options");
        media.insert(queue, value);
        changes << queue + QLatin1Char('=') + value;
    }

    // The recording printer's only printer, the default, and another queue.
    QStringList queues{QStringLiteral("recorder"), QStringLiteral("cardq")};
    QString defaultName = QStringLiteral("recorder");
    bool refuse = false;
    QHash<QString, QString> media;
    QStringList changes;

private:
    CupsQueueOptions* previous;
};
