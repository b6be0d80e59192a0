/*
 * Finds what an action changed by comparing the live item records and properties with the last
 * known copy, and pushes the difference as a step on a QUndoStack. The change is already in place
 * by then; later undo and redo go through applyStep(), which writes the records, updates the known
 * copy and then calls the window. Each path must leave the known copy equal to the records, or the
 * next record() would take an undo for a new edit. Steps hold raw item pointers, so the records
 * must live as long as steps that may still be applied.
 */
#include "DesignerHistory.h"

#include <QUndoCommand>

#include <algorithm>

// The picture's bytes and image are not compared, so a new picture counts as a change only when
// its serial or path differs.
bool TemplateProperties::sameAs(const TemplateProperties& other) const {
    return Title == other.Title && Width == other.Width && Height == other.Height && Left == other.Left &&
           Top == other.Top && printerIndex == other.printerIndex && picturePath == other.picturePath &&
           pictureSerial == other.pictureSerial;
}

// One step: the items it changed, before and after, and the properties when they changed.
class DesignStep : public QUndoCommand {
public:
    DesignStep(DesignerHistory& history, std::vector<ItemState> before, std::vector<ItemState> after,
               std::optional<TemplateProperties> fromProperties,
               std::optional<TemplateProperties> toProperties, const QObject* typingIn)
        : QUndoCommand(QStringLiteral("修改")), owner(history), itemsBefore(std::move(before)),
          itemsAfter(std::move(after)), propertiesBefore(std::move(fromProperties)),
          propertiesAfter(std::move(toProperties)), typedIn(typingIn) {}

    void undo() override { owner.applyStep(itemsBefore, propertiesBefore ? &*propertiesBefore : nullptr); }
    void redo() override {
        // Pushed after the change was made: the first redo has nothing to do.
        if (std::exchange(fresh, false))
            return;
        owner.applyStep(itemsAfter, propertiesAfter ? &*propertiesAfter : nullptr);
    }
    // QUndoStack offers a step for merging only when the ids are equal and not -1, so steps not
    // typed in a box stay separate.
    int id() const override { return typedIn ? 1 : -1; }
    bool mergeWith(const QUndoCommand* command) override {
        const auto* next = static_cast<const DesignStep*>(command);
        // The next step begins where this one ended, so keeping the older before and taking the
        // newer after spans both: 10 to 12, then 12 to 125, becomes 10 to 125. That holds only for
        // the same items in the same order.
        if (next->typedIn != typedIn || next->propertiesAfter.has_value() != propertiesAfter.has_value() ||
            !sameItems(next->itemsAfter))
            return false;
        itemsAfter = next->itemsAfter;
        propertiesAfter = next->propertiesAfter;
        // Typed back to where it began: no step at all.
        const bool itemsBack = std::equal(itemsBefore.begin(), itemsBefore.end(), itemsAfter.begin(),
                                          [](const ItemState& a, const ItemState& b) { return a == b; });
        // The stack deletes an obsolete step after the merge. propertiesBefore can be dereferenced
        // here because record() fills both property sides or neither.
        setObsolete(itemsBack && (!propertiesAfter || propertiesAfter->sameAs(*propertiesBefore)));
        return true;
    }

private:
    bool sameItems(const std::vector<ItemState>& other) const {
        return std::equal(itemsAfter.begin(), itemsAfter.end(), other.begin(), other.end(),
                          [](const ItemState& a, const ItemState& b) { return a.first == b.first; });
    }

    DesignerHistory& owner;
    std::vector<ItemState> itemsBefore;
    std::vector<ItemState> itemsAfter;
    std::optional<TemplateProperties> propertiesBefore;
    std::optional<TemplateProperties> propertiesAfter;
    // Used only as an identity to compare, never dereferenced here.
    const QObject* typedIn;
    bool fresh = true;
};

DesignerHistory::DesignerHistory(Apply apply, QObject* parent)
    : QObject(parent), applyToWindow(std::move(apply)) {}

DesignerHistory::~DesignerHistory() {
    // The steps point at the history: they go first.
    undoStack.clear();
}

void DesignerHistory::reset(const std::vector<TSaveMemo*>& items, const TemplateProperties& properties) {
    undoStack.clear();
    known.clear();
    known.reserve(items.size());
    for (TSaveMemo* item : items)
        known.emplace_back(item, itemFieldsOf(*item));
    knownProperties = properties;
    undoStack.setClean();
}

// The item's present fields become its baseline, so joining makes no step by itself. Track an item
// once: applyStep() updates only the first entry it finds.
void DesignerHistory::track(TSaveMemo* item) {
    known.emplace_back(item, itemFieldsOf(*item));
}

bool DesignerHistory::record(const TemplateProperties& now, const QObject* typingIn) {
    std::vector<ItemState> before;
    std::vector<ItemState> after;
    for (ItemState& entry : known) {
        ItemFields current = itemFieldsOf(*entry.first);
        if (current == entry.second)
            continue;
        // The old entry is copied out before it is overwritten below, and the overwrite makes this
        // step the baseline for the next call.
        before.push_back(entry);
        after.emplace_back(entry.first, current);
        entry.second = std::move(current);
    }
    std::optional<TemplateProperties> propertiesBefore;
    std::optional<TemplateProperties> propertiesAfter;
    if (!now.sameAs(knownProperties)) {
        propertiesBefore = std::exchange(knownProperties, now);
        propertiesAfter = now;
    }
    if (after.empty() && !propertiesAfter)
        return false;
    // The stack owns the step: push() calls its redo(), then may merge it into the previous step
    // and delete it.
    undoStack.push(new DesignStep(*this, std::move(before), std::move(after), std::move(propertiesBefore),
                                  std::move(propertiesAfter), typingIn));
    return true;
}

void DesignerHistory::applyStep(const std::vector<ItemState>& items, const TemplateProperties* properties) {
    for (const auto& [item, fields] : items) {
        setItemFields(*item, fields);
        const auto found = std::find_if(known.begin(), known.end(),
                                        [item](const ItemState& entry) { return entry.first == item; });
        if (found != known.end())
            found->second = fields;
    }
    if (properties)
        knownProperties = *properties;
    // Called last, so that a record() made from within the callback finds the item records already
    // known.
    applyToWindow(items, properties);
}
