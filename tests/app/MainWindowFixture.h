#pragma once

#include "TestSupport.h"
#include "TfrmMain.h"

#include <QTest>
#include <QTimer>
#include <memory>

// A program folder with the sample templates, pre-answered dialogs and the data
// module: what a main window needs to start in a test.
struct MainWindowFixture {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;

    // Shows the window and waits for its deferred start-up step.
    static void start(TfrmMain& window) {
        window.show();
        QTRY_VERIFY(!window.timDataInit->isActive());
    }
};
