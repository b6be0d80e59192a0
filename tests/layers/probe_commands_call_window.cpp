// The commands calling into the main window.
class QWidget;

class TfrmMain {
public:
    explicit TfrmMain(QWidget* parent);
};

void probeCommandsCallWindow() {
    TfrmMain window(nullptr);
}
