// Colours that stay readable under the desktop's palette, light or dark: the "OK" green, the
// warning amber and the error red, each as light or as deep as the background needs, and the
// text and placeholder colours of fields.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace zeljob {

enum class Signal { Ok, Warning, Error, Muted };

// True when the palette's base (the background of views and fields) is dark.
bool IsDark(const QPalette& palette);
// The signal's colour for text on the palette's base.
QColor SignalText(Signal signal, const QPalette& palette);
// The signal's colour as a background, and the text colour that reads on it.
QColor SignalBackground(Signal signal);
QColor TextOnSignal(Signal signal);

// Gives `field` the background of a read-only field (the palette's Button) or of an editable
// one (Base), with a text that reads on it; kept so under every later application palette.
void SetFieldLook(QWidget* field, bool read_only);
// Keeps the placeholder text of `field` readable on its background under every application
// palette (one that sets no placeholder colour of its own keeps a light palette's).
void KeepPlaceholderReadable(QWidget* field);

}  // namespace zeljob
