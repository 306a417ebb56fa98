// A hand-made dark palette over the application's light one, as a desktop switched to a dark
// scheme gives it, for the tests of what must stay readable under it.
#pragma once

#include <QColor>
#include <QPalette>

#include "editor/readable_colours.h"

namespace zeljob::test {

// Dark bases and light texts; every other colour (the placeholder's, the disabled ones) is the
// light palette's, as many such palettes leave them.
inline QPalette DarkPaletteOver(const QPalette& light) {
  QPalette dark = light;
  dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
  dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
  for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    dark.setColor(role, QColor(0xe0, 0xe0, 0xe0));
  return dark;
}

inline Rgb RgbOf(const QColor& c) {
  return Rgb{c.red(), c.green(), c.blue()};
}

}  // namespace zeljob::test
