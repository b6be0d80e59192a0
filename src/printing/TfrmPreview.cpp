/*
 * Builds a dialog with one card preview above a close button and hands the card to show straight
 * on to that preview.
 */
#include "TfrmPreview.h"

#include "CardPreview.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(Caption);
    pPreview = new CardPreview;
    pPreview->setObjectName(QStringLiteral("pPreview"));
    btnClose = new QPushButton(QStringLiteral("关闭"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Buttons in a QDialog are auto-default, so without this Enter could press the button and
    // close the dialog.
    btnClose->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    // Stretch 1 gives the preview the extra height on resizing; the layout also makes the dialog
    // its parent.
    layout->addWidget(pPreview, 1);
    layout->addLayout(buttons);
    resize(1000, 760);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmPreview::~TfrmPreview() = default;

// Does not open the dialog; that is left to the caller.
void TfrmPreview::showCard(const TEmbedPrintEdit* surface, const PrintDevice& printer,
                           QPageLayout::Orientation orientation, const CardPlacement& placement,
                           const CardPicture& picture) {
    pPreview->showCard(surface, printer, orientation, placement, picture);
}
