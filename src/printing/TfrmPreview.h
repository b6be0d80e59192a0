#pragma once

#include <QDialog>
#include <QPageLayout>

class CardPreview;
class PrintDevice;
class QPushButton;
class TEmbedPrintEdit;
struct CardPicture;
struct CardPlacement;

// The window "打印预览": one card as it will print, in a zoomable view.
class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget* parent = nullptr);
    ~TfrmPreview() override;

    static inline const QString Caption = QStringLiteral("打印预览");

    // What CardPreview::showCard shows.
    void showCard(const TEmbedPrintEdit* surface, const PrintDevice& printer,
                  QPageLayout::Orientation orientation, const CardPlacement& placement,
                  const CardPicture& picture);
    CardPreview* preview() const { return pPreview; }

private:
    CardPreview* pPreview;
    QPushButton* btnClose;
};
