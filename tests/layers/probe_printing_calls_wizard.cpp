// What the print commands use of printing calling into the single-print wizard.
class QWidget;
class TEmbedPrintEdit;

class TfrmDZPrint {
public:
    TfrmDZPrint(TEmbedPrintEdit* surface, QWidget* parent);
};

void probePrintingCallsWizard() {
    TfrmDZPrint wizard(nullptr, nullptr);
}
