#pragma once

#include "FakeCupsQueues.h"
#include "ItemScrollBox.h"
#include "TestSupport.h"
#include "TfrmMain.h"
#include "TfrmModDesign.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

// A named part of a window, found as a user's tool would find it: by its name.
template <typename T> T* part(const QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("the window has no %s", name);
    return found;
}

// The invitee list, and whether each of its names is checked.
inline QListWidget* list(const TfrmMain& window) {
    return part<QListWidget>(window, "SYRList");
}

inline QList<bool> checks(const TfrmMain& window) {
    QList<bool> states;
    for (int i = 0; i < list(window)->count(); ++i)
        states << (list(window)->item(i)->checkState() == Qt::Checked);
    return states;
}

// A program folder with the sample templates, pre-answered dialogs and the data
// module: what a main window needs to start in a test.
struct MainWindowFixture {
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;
    // CUPS is a fake: no real queue's options change.
    FakeCupsQueues cups;

    // Shows the window and waits for its deferred start-up step.
    static void start(TfrmMain& window) {
        window.show();
        QTRY_VERIFY(!part<QTimer>(window, "timDataInit")->isActive());
    }
};

// The designer on template tabId, shown as the main window shows it, once it has loaded.
inline std::unique_ptr<TfrmModDesign> openDesigner(int tabId) {
    auto window = std::make_unique<TfrmModDesign>();
    window->TemplateID = tabId;
    window->show();
    QTimer* timer = part<QTimer>(*window, "TimInit");
    if (!QTest::qWaitFor([timer] { return !timer->isActive(); }, 5000))
        qFatal("the designer did not start");
    return window;
}
