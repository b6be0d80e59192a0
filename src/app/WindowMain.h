#pragma once

#include "Program.h"

#include <QApplication>

// The application object of the window: an exception that leaves an event handler is
// shown to the user as the program's general error message instead of ending the
// program.
class QingjianApplication : public QApplication {
public:
    QingjianApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The window's entry (WindowMain), found by its C name in the window's library.
extern "C" int qingjianWindowMain(int& argc, char** argv, const WindowStart& start);
