#include "ItemScrollBox.h"

ItemScrollBox::ItemScrollBox(QWidget* parent) : QScrollArea(parent), canvasWidget(new QWidget) {
    canvasWidget->setObjectName(QStringLiteral("ScrollBoxCanvas"));
    setWidget(canvasWidget);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ItemScrollBox::adopt(QWidget* control) {
    control->setParent(canvasWidget);
    owned.append(control);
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
    for (const QPointer<QWidget>& control : owned) {
        if (control && control->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return control.data();
    }
    return nullptr;
}

void ItemScrollBox::fitCanvas() {
    const QRect used = canvasWidget->childrenRect();
    canvasWidget->resize(qMax(0, used.right() + 1), qMax(0, used.bottom() + 1));
}
