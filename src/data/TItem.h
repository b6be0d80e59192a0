#pragma once

#include <QString>

// Describes one item for the creation of its control.
class TItem {
public:
    QString Note; // item code, the control's name
    QString Text; // label
    QString Hint;
    int iType = 0;
    int iContrlType = 0;
};
