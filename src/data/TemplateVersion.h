#pragma once

#include <QString>
#include <optional>

#include "Query.h"

// Every template row carries a version of its own (ModList.Version), raised by
// every write of the row or of its items, with the computer and the time of that
// write (VersionBy, VersionAt). A window that edits a template remembers the
// version it read; its save stores nothing when the row has been written since.

struct TemplateVersion {
    qint64 number = 0;
    QString by; // the computer that wrote it last; empty when unknown
    QString at; // when, "yyyy-MM-dd hh:mm:ss" on that computer's clock; empty when unknown
};

// The version of template TabID; nullopt when there is no such row. A database
// whose schema has no version yet (one that cannot be written) reads as version 0.
// Throws DatabaseError. connectionName: the data module's when empty.
std::optional<TemplateVersion> readTemplateVersion(int TabID, const QString& connectionName = QString());

// The version of the row a query selected with "select * from ModList"; 0 when
// the database keeps no versions yet.
qint64 templateVersionOf(const Query& row);

// Inside the caller's write transaction: raises the version of template TabID
// from expected to the next, naming this computer and now, and holds the row
// until the transaction ends. Returns the new version. Throws TemplateChanged when
// the row is at another version or gone, DatabaseError when it cannot be written.
qint64 claimTemplateVersion(int TabID, qint64 expected, const QString& connectionName = QString());

// The values a newly written row starts with: version 1, this computer, now.
TemplateVersion firstTemplateVersion();

// The name this computer writes into VersionBy.
QString thisComputer();

// Template TabID was written by someone else since it was read (or removed).
class TemplateChanged : public DatabaseError {
public:
    explicit TemplateChanged(std::optional<TemplateVersion> found);
    // Who changed it and when, "（HOST 于 TIME 修改）"; empty when unknown or removed.
    QString writer() const;
    bool removed() const { return !stored; }

private:
    std::optional<TemplateVersion> stored;
};

// The designer's refusal, with who and when if known.
QString designerTemplateChangedText(const TemplateChanged& changed);
// The print wizard's refusal of its print parameters, with who and when if known.
QString wizardTemplateChangedText(const TemplateChanged& changed);
