#pragma once

#include "ItemSelection.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUndoStack>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The template's own properties, as the designer's bottom panel holds them.
struct TemplateProperties {
    QString Title;
    int Width = 0;
    int Height = 0;
    int Left = 0;
    int Top = 0;
    int printerIndex = -1;
    QString picturePath;
    // Which picture shows: 0 the template's own, then one more for each picture chosen.
    int pictureSerial = 0;
    std::optional<QByteArray> pictureBytes; // a chosen picture, as the save stores it
    QImage pictureShown;

    // Alike in everything the user set; the picture is told by its serial.
    bool sameAs(const TemplateProperties& other) const;
};

// An item's fields, every one set.
using ItemState = std::pair<TSaveMemo*, ItemFields>;

// The designer's undo and redo: every change of an item record or of the template's
// properties since the template was loaded, one step per user action, and the save point.
// The window records a step after each action (record()); an undo or redo sets the
// records back itself and hands the window what to show through the apply function.
class DesignerHistory : public QObject {
    Q_OBJECT
public:
    // Shows the records given (already set) and the properties (nullptr: unchanged).
    using Apply =
        std::function<void(const std::vector<ItemState>& items, const TemplateProperties* properties)>;

    DesignerHistory(Apply apply, QObject* parent);
    ~DesignerHistory() override;

    QUndoStack& stack() { return undoStack; }

    // A template was loaded: no steps, and this is the save point.
    void reset(const std::vector<TSaveMemo*>& items, const TemplateProperties& properties);
    // A record joins the template (an item added from the library) as it is.
    void track(TSaveMemo* item);
    // Records what changed since the last step as one step. Steps typed in the same
    // box (typingIn not null) join into one. False when nothing changed.
    bool record(const TemplateProperties& now, const QObject* typingIn);

private:
    friend class DesignStep;
    // Sets the records and the known state to a side of a step, and shows it.
    void applyStep(const std::vector<ItemState>& items, const TemplateProperties* properties);

    Apply applyToWindow;
    QUndoStack undoStack;
    std::vector<ItemState> known;
    TemplateProperties knownProperties;
};
