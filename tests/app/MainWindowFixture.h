#pragma once

#include "FakeCupsQueues.h"
#include "GuestListModel.h"
#include "ItemScrollBox.h"
#include "TestSupport.h"
#include "TfrmMain.h"
#include "TfrmModDesign.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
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

// The invitee list, its guests, and whether each of them is checked.
inline QListView* list(const TfrmMain& window) {
    return part<QListView>(window, "SYRList");
}

inline GuestListModel& guests(const TfrmMain& window) {
    auto* model = qobject_cast<GuestListModel*>(list(window)->model());
    if (!model)
        qFatal("the invitee list shows no guests");
    return *model;
}

inline QList<bool> checks(const TfrmMain& window) {
    QList<bool> states;
    for (const GuestRecord& guest : guests(window).all())
        states << guest.checked;
    return states;
}

// Where a guest is drawn in the list.
inline QRect entryRect(const TfrmMain& window, int row) {
    return list(window)->visualRect(guests(window).index(row));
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
