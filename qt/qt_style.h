// The look of the tool: the themed drawing of its controls and its icon.
#pragma once

#include <QIcon>
#include <QImage>

namespace platform::qt {

// The style the tool's widgets are built with. Installed before the window is built, so
// that switching the look later changes colours only: a style change would make every
// choice list build its drop-down list at once.
void PrepareStyle();

// Switches every window of the application, present and future, to the themed look:
// 1 blue, 2 olive green, 3 silver. Other values change nothing.
void ApplyVisualStyle(int scheme);

// The window icon, drawn here: 256 x 256, 32-bit colour with alpha.
QImage DrawAppIconImage();
QIcon AppIcon();

}  // namespace platform::qt
