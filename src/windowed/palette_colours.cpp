#include "windowed/palette_colours.h"

namespace zeljob {

bool IsDark(const QPalette& palette) {
  return palette.color(QPalette::Base).lightness() < 128;
}

QColor SignalText(Signal signal, const QPalette& palette) {
  const bool dark = IsDark(palette);
  switch (signal) {
    case Signal::Ok:
      return dark ? QColor(0x81, 0xc7, 0x84) : QColor(0x2e, 0x7d, 0x32);
    case Signal::Warning:
      return dark ? QColor(0xff, 0xd5, 0x4f) : QColor(0x9a, 0x67, 0x00);
    case Signal::Error:
      return dark ? QColor(0xef, 0x9a, 0x9a) : QColor(0xc6, 0x28, 0x28);
    case Signal::Muted:
      return palette.color(QPalette::Disabled, QPalette::Text);
  }
  return palette.color(QPalette::Text);
}

QColor SignalBackground(Signal signal) {
  switch (signal) {
    case Signal::Ok:
      return QColor(0x2e, 0x7d, 0x32);
    case Signal::Warning:
      return QColor(0xf2, 0xa9, 0x00);
    case Signal::Error:
      return QColor(0xc6, 0x28, 0x28);
    case Signal::Muted:
      break;
  }
  return QColor(0x75, 0x75, 0x75);
}

QColor TextOnSignal(Signal signal) {
  return signal == Signal::Warning ? QColor(0x1f, 0x1f, 0x1f) : QColor(Qt::white);
}

}  // namespace zeljob
