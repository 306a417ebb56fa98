/*
 * Derives field and signal colours from the current palette so that text stays legible on light
 * and dark backgrounds. Each styled field owns one FieldColours object, which remembers the wanted
 * look and applies it again when the application palette changes. SetFieldLook and
 * KeepPlaceholderReadable share that object, so they can be called in either order and repeatedly.
 * The signal functions keep no state.
 */
#include "windowed/palette_colours.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <optional>

#include "editor/readable_colours.h"

namespace zeljob {
namespace {

Rgb ToRgb(const QColor& c) {
  return {c.red(), c.green(), c.blue()};
}

QColor ToColor(const Rgb& c) {
  return QColor(c.r, c.g, c.b);
}

// Lays the field's colours over each new application palette: every colour set comes from that
// palette, so nothing of an earlier one stays.
class FieldColours : public QObject {
 public:
  // The field is the parent, so this object and its event filter go when the field does.
  explicit FieldColours(QWidget* field) : QObject(field), field_(field) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  // Finds the field's existing object or makes one; a second would overwrite the first one's
  // palette. dynamic_cast serves because the class has no Q_OBJECT macro.
  static FieldColours* Of(QWidget* field) {
    for (QObject* child : field->children())
      if (auto* colours = dynamic_cast<FieldColours*>(child)) return colours;
    return new FieldColours(field);
  }

  // Empty until SetFieldLook is called, so a field that only wants its placeholder kept readable
  // has its base and text left alone.
  std::optional<bool> read_only;
  bool placeholder = false;

  void Apply() {
    QPalette p = QApplication::palette(field_);
    // Active must come first: the Disabled pass measures its dimmer text against the Active text
    // already adjusted here.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      if (read_only) {
        const QColor base = p.color(group, *read_only ? QPalette::Button : QPalette::Base);
        const Rgb back = ToRgb(base);
        const Rgb fallback =
            ToRgb(p.color(group, *read_only ? QPalette::ButtonText : QPalette::WindowText));
        const Rgb text = ToRgb(p.color(group, QPalette::Text));
        // A disabled field's text stays dimmer than an enabled one's, but still reads.
        p.setColor(group, QPalette::Base, base);
        p.setColor(
            group, QPalette::Text,
            ToColor(group == QPalette::Disabled
                        ? ReadableHint(back, text, ToRgb(p.color(QPalette::Active, QPalette::Text)))
                        : ReadableText(back, text, fallback)));
      }
      // Runs after the block above, because the placeholder lies on the Base that block may have
      // replaced.
      if (placeholder) {
        const Rgb back = ToRgb(p.color(group, QPalette::Base));
        const QColor hint = p.color(group, QPalette::PlaceholderText);
        // A placeholder colour may be translucent, so it is blended with the background before it
        // is judged. If the blend already reads well, the palette's own colour stays, alpha
        // included.
        const Rgb shown = Over(ToRgb(hint), hint.alpha(), back);
        const Rgb readable = ReadableHint(back, shown, ToRgb(p.color(group, QPalette::Text)));
        if (readable != shown) p.setColor(group, QPalette::PlaceholderText, ToColor(readable));
      }
    }
    field_->setPalette(p);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The application hears of a new palette at once; its widgets take it in later.
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange)
      Apply();
    // The event is only observed; returning true would keep the palette change from the
    // application.
    return false;
  }

 private:
  QWidget* field_;
};

}  // namespace

void SetFieldLook(QWidget* field, bool read_only) {
  FieldColours* colours = FieldColours::Of(field);
  colours->read_only = read_only;
  colours->Apply();
}

void KeepPlaceholderReadable(QWidget* field) {
  FieldColours* colours = FieldColours::Of(field);
  colours->placeholder = true;
  colours->Apply();
}

bool IsDark(const QPalette& palette) {
  // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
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
  // Amber is the one light background of the four, so it takes near-black text.
  return signal == Signal::Warning ? QColor(0x1f, 0x1f, 0x1f) : QColor(Qt::white);
}

}  // namespace zeljob
