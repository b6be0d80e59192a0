// The platform's printers and pictures calling into its widgets.
class QWidget;

void setControlTag(QWidget* control, int tag);

void probeGuiCallsWidgets() {
    setControlTag(nullptr, 1);
}
