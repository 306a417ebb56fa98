// Colours that stay readable under the desktop's palette, light or dark: the "OK" green, the
// warning amber and the error red, each as light or as deep as the background needs.
#pragma once

#include <QColor>
#include <QPalette>

namespace zeljob {

enum class Signal { Ok, Warning, Error, Muted };

// True when the palette's base (the background of views and fields) is dark.
bool IsDark(const QPalette& palette);
// The signal's colour for text on the palette's base.
QColor SignalText(Signal signal, const QPalette& palette);
// The signal's colour as a background, and the text colour that reads on it.
QColor SignalBackground(Signal signal);
QColor TextOnSignal(Signal signal);

}  // namespace zeljob
