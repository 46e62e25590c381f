#pragma once

#include <QFont>

namespace MacHost {

// The system font at `size` points of the interface (Qt's device-independent pixels) and `weight`:
// the one conversion from an interface size to a font. The panel text styles (panelType,
// panelMonospaced) are made with it, and every page that sizes a font itself uses it.
QFont panelFont(double size, QFont::Weight weight);

}  // namespace MacHost
