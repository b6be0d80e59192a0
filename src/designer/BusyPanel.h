#pragma once

#include <QWidget>

// A panel disabled, with the hourglass over the program, for a scope: a long
// task runs while the rest of the window (its status bar) stays live. Whichever
// way the scope is left, the panel is enabled and the cursor restored.
class BusyPanel {
public:
    explicit BusyPanel(QWidget* panel);
    ~BusyPanel();
    BusyPanel(const BusyPanel&) = delete;
    BusyPanel& operator=(const BusyPanel&) = delete;

private:
    QWidget* const panel;
};
