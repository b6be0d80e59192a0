// A test of a Core layer, with the Core-only test support, calling into the data layer.
#include <QString>

QString programFolder();

int main() {
    return programFolder().isEmpty() ? 0 : 1;
}
