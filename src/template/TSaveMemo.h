#pragma once

#include <QString>
#include <memory>
#include <vector>

// One item of a template, as stored in its ModItems row.
class TSaveMemo {
public:
    int x2 = 0; // control position on the picture, pixels
    int y2 = 0;
    QString Text; // label
    QString Note; // item code, the control's name
    int Width = 0;
    int Height = 0;
    QString FontName;
    int FontSize = 0; // points
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderLine = false;
    bool Hidden = false;
    int x1 = 0; // print position, print units
    int y1 = 0;

    bool operator==(const TSaveMemo&) const = default;
};

using TSaveMemoList = std::vector<std::unique_ptr<TSaveMemo>>;
