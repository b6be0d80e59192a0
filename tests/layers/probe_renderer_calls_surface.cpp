// The card renderer calling into the template surface.
class QWidget;
struct TSaveMemo;

void applyItemFont(QWidget* control, const TSaveMemo& record);

void probeRendererCallsSurface(const TSaveMemo& record) {
    applyItemFont(nullptr, record);
}
