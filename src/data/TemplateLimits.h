#pragma once

// The values a template's card can be printed with, the one set of limits of
// every place that takes them: the print wizard, the designer, a new template
// and the checks before printing. A card side outside these millimetres is no
// card a printer takes; the zoom field holds at most three characters, and a
// zoom of -25.4 or less would turn the print positions over.
inline constexpr int MinCardSideMm = 10;
inline constexpr int MaxCardSideMm = 2000;
inline constexpr int MaxPrintOffset = 100000;
inline constexpr double MinPrintZoom = -25;
inline constexpr double MaxPrintZoom = 999;
