/*
 * Pairs disabling a panel with an override cursor; Qt stacks such cursors, so each push needs its
 * pop.
 */
#include "BusyPanel.h"

#include <QApplication>

BusyPanel::BusyPanel(QWidget* busyPanel) : panel(busyPanel) {
    panel->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyPanel::~BusyPanel() {
    QApplication::restoreOverrideCursor();
    panel->setEnabled(true);
}
