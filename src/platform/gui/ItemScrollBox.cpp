#include "ItemScrollBox.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace {

// Qt's letter-case-blind comparison folds case; folding both sides alike keeps
// the index's answers those of a comparison.
QString nameKey(const QString& name) {
    return name.toCaseFolded();
}

// Qt's own interface of a scroll area shows a screen reader its viewport and scroll
// bars only; the strip, a child of the box beside them, and its controls would not be
// found. The box is shown as a plain pane of all its children instead.
QAccessibleInterface* scrollBoxAccessible(const QString& /*className*/, QObject* object) {
    if (auto* box = qobject_cast<ItemScrollBox*>(object))
        return new QAccessibleWidget(box, QAccessible::Pane);
    return nullptr;
}

} // namespace

ItemScrollBox::ItemScrollBox(QWidget* parent)
    : QScrollArea(parent), canvasWidget(new QWidget), strip(new QWidget(this)) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(scrollBoxAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    canvasWidget->setObjectName(QStringLiteral("ScrollBoxCanvas"));
    strip->setObjectName(QStringLiteral("ScrollBoxStrip"));
    strip->setAutoFillBackground(true);
    setWidget(canvasWidget);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

ItemScrollBox::~ItemScrollBox() {
    // The controls go with the canvas here, while the index still exists; being
    // dropped as a whole, it need not follow them one by one.
    closing = true;
    delete widget();
}

void ItemScrollBox::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeStrip();
}

void ItemScrollBox::placeStrip() {
    const int height = strip->layout() ? strip->sizeHint().height() : 0;
    if (viewportMargins().bottom() != height)
        setViewportMargins(0, 0, 0, height);
    const QRect area = contentsRect();
    const int scrollBar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0;
    strip->setGeometry(area.left(), area.bottom() + 1 - scrollBar - height, area.width(), height);
    strip->raise();
}

void ItemScrollBox::adopt(QWidget* control) {
    if (control->parentWidget() != canvasWidget)
        control->setParent(canvasWidget);
    owned.append(control);
    ++changes;
    if (adopted.contains(control))
        return; // adopted before: it keeps its first place
    adopted.insert(control, {owned.size() - 1, QString()});
    index(control);
    connect(control, &QObject::objectNameChanged, this, [this, control] {
        unindex(control);
        index(control);
        ++changes;
    });
    connect(control, &QObject::destroyed, this, [this](QObject* gone) {
        if (closing)
            return;
        unindex(gone);
        adopted.remove(gone);
        ++changes;
    });
    control->installEventFilter(this);
}

void ItemScrollBox::index(QWidget* control) {
    Adopted& entry = adopted[control];
    entry.key = nameKey(control->objectName());
    QList<QWidget*>& named = byName[entry.key];
    const auto later = std::find_if(named.begin(), named.end(), [this, &entry](const QWidget* other) {
        return adopted.value(other).order > entry.order;
    });
    named.insert(later, control);
}

void ItemScrollBox::unindex(const QObject* control) {
    const auto entry = adopted.constFind(control);
    if (entry == adopted.cend())
        return;
    const auto named = byName.find(entry->key);
    if (named == byName.end())
        return;
    named->removeIf([control](const QWidget* other) { return other == control; });
    if (named->isEmpty())
        byName.erase(named);
}

bool ItemScrollBox::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ParentChange:
    case QEvent::DynamicPropertyChange:
        if (adopted.contains(watched))
            ++changes;
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

QList<QWidget*> ItemScrollBox::components() const {
    QList<QWidget*> result;
    result.reserve(owned.size());
    for (const QPointer<QWidget>& control : owned) {
        if (control)
            result.append(control.data());
    }
    return result;
}

QWidget* ItemScrollBox::findComponent(const QString& name) const {
    const auto named = byName.constFind(nameKey(name));
    return named == byName.cend() ? nullptr : named->constFirst();
}

void ItemScrollBox::fitCanvas() {
    const QRect used = canvasWidget->childrenRect();
    canvasWidget->resize(qMax(0, used.right() + 1), qMax(0, used.bottom() + 1));
}
