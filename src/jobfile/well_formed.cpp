#include "jobfile/well_formed.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "util/hex_digits.h"
#include "util/utf8.h"

namespace zeljob {
namespace {

// Byte classes: the delimiters a scan may stop at, and kCheck for the bytes that need a closer
// look (C0 controls, and 0xEF, which leads U+FFFE and U+FFFF).
enum : std::uint16_t {
  kLt = 1 << 0,
  kAmp = 1 << 1,
  kQuot = 1 << 2,
  kApos = 1 << 3,
  kGt = 1 << 4,
  kDash = 1 << 5,
  kQuestion = 1 << 6,
  kCloseBracket = 1 << 8,
  kSpace = 1 << 9,
  kEquals = 1 << 10,
  kSlash = 1 << 11,
  kCheck = 1 << 12,
};

constexpr std::array<std::uint16_t, 256> MakeClasses() {
  std::array<std::uint16_t, 256> c{};
  for (int b = 0; b < 0x20; ++b) c[b] = kCheck;
  c[0xEF] = kCheck;
  c['\t'] = c['\n'] = c['\r'] = c[' '] = kSpace;
  c['<'] = kLt;
  c['&'] = kAmp;
  c['"'] = kQuot;
  c['\''] = kApos;
  c['>'] = kGt;
  c['-'] = kDash;
  c['?'] = kQuestion;
  c[']'] = kCloseBracket;
  c['='] = kEquals;
  c['/'] = kSlash;
  return c;
}
constexpr std::array<std::uint16_t, 256> kClass = MakeClasses();

constexpr std::string_view kMalformedDoctype =
    "a document type declaration that is not of the XML form";

constexpr std::uint16_t kAttributeNameEnd = kSpace | kEquals | kSlash | kGt | kLt | kQuot | kApos;

bool IsXmlChar(std::uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Characters from U+0080 up that a name may start with, and hold after its start.
bool IsNameStartCode(char32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool IsNameCode(char32_t c) {
  return IsNameStartCode(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || c == 0x203F ||
         c == 0x2040;
}

// Bytes of a name; any byte from 0x80 up, whose characters NonAsciiNameFault judges.
bool IsNameStart(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == ':' || b >= 0x80;
}
bool IsNameByte(unsigned char b) {
  return IsNameStart(b) || (b >= '0' && b <= '9') || b == '-' || b == '.';
}

int DigitValue(unsigned char b, bool hex) {
  if (hex) return HexDigitValue(static_cast<char>(b));
  return b >= '0' && b <= '9' ? b - '0' : -1;
}

class Scanner {
 public:
  Scanner(std::string_view text, std::string& why)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), n_(text.size()), why_(why) {
    // A declaration may follow a UTF-8 byte order mark.
    if (n_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) {
      start_ = 3;
      i_ = 3;
    }
  }

  const std::string& DeclaredEncoding() const { return declared_encoding_; }
  bool StoppedAtInternalSubset() const { return internal_subset_; }

  bool Run() {
    std::size_t markup_end = start_;
    for (;;) {
      if (!SkipTo<kLt | kAmp | kCloseBracket>()) return false;
      if (i_ >= n_) return OnlySpaceFrom(markup_end);
      if (p_[i_] == ']') {
        if (At("]]>")) return Fail("\"]]>\" in text", i_);
        ++i_;
      } else if (p_[i_] == '&') {
        if (!Reference()) return false;
      } else {
        if (!Markup()) return false;
        markup_end = i_;
      }
    }
  }

 private:
  // Text after the last markup lies outside the root (or the root is not closed, which the parser
  // refuses). The parser drops such text at the very end, where no "<" follows it.
  bool OnlySpaceFrom(std::size_t i) {
    for (; i < n_; ++i) {
      if ((kClass[p_[i]] & kSpace) == 0) return Fail("text outside the root element", i);
    }
    return true;
  }

  bool Fail(std::string_view what, std::size_t at) {
    why_ = std::string(what) + " at byte " + std::to_string(at);
    return false;
  }

  // The first character from U+0080 up in the name at [from, to) that XML does not allow there;
  // `to` when there is none. ASCII characters are the parser's to judge, as it reads names.
  std::size_t NonAsciiNameFault(std::size_t from, std::size_t to) const {
    const std::string_view text(reinterpret_cast<const char*>(p_), to);
    for (std::size_t i = from; i < to;) {
      if (p_[i] < 0x80) {
        ++i;
        continue;
      }
      char32_t cp = 0;
      const std::size_t n = Utf8SequenceAt(text, i, cp);
      if (n == 0 || !(i == from ? IsNameStartCode(cp) : IsNameCode(cp))) return i;
      i += n;
    }
    return to;
  }

  bool NameAllowed(std::size_t from, std::size_t to) {
    const std::size_t fault = NonAsciiNameFault(from, to);
    return fault == to || Fail("a character XML does not allow in a name", fault);
  }

  bool At(std::string_view s) const {
    return n_ - i_ >= s.size() && std::equal(s.begin(), s.end(), p_ + i_);
  }

  // A byte that XML does not allow: a C0 control other than TAB, LF and CR, or the first byte
  // of U+FFFE or U+FFFF.
  bool Disallowed(std::size_t i) const {
    const unsigned char b = p_[i];
    if (b == 0xEF) return n_ - i >= 3 && p_[i + 1] == 0xBF && (p_[i + 2] & 0xFE) == 0xBE;
    return b < 0x20 && (kClass[b] & kSpace) == 0;
  }

  // The first byte from `i` on that may be of a class in `kMask`, or the end.
  template <std::uint16_t kMask>
  std::size_t Find(std::size_t i) const {
    while (i < n_ && (kClass[p_[i]] & kMask) == 0) ++i;
    return i;
  }

  // Moves to the next byte of a class in `kStop` (or the end), refusing a disallowed character
  // on the way. This is where the check spends its time, hence the mask as a constant.
  template <std::uint16_t kStop>
  bool SkipTo() {
    std::size_t i = i_;
    for (;;) {
      i = Find<kStop | kCheck>(i);
      i_ = i;
      if (i >= n_ || (kClass[p_[i]] & kStop)) return true;
      if (Disallowed(i)) return Fail("a character XML does not allow", i);
      ++i;
    }
  }

  // False when there is none.
  bool SkipSpace() {
    const std::size_t from = i_;
    while (i_ < n_ && (kClass[p_[i_]] & kSpace)) ++i_;
    return i_ > from;
  }

  // Past the next `end`, whose first byte is of class `kFirst`. An unterminated construct runs
  // to the end of the text; the parser refuses it.
  template <std::uint16_t kFirst>
  bool SkipPast(std::string_view end) {
    for (;;) {
      if (!SkipTo<kFirst>()) return false;
      if (i_ >= n_) return true;
      if (At(end)) {
        i_ += end.size();
        return true;
      }
      ++i_;
    }
  }

  // At "&": one of the five predefined entities or a character reference to a character XML
  // allows. No other entity has a text here: an internal subset is refused, and an external one
  // is never read.
  bool Reference() {
    const std::size_t at = i_++;
    if (i_ < n_ && p_[i_] == '#') {
      ++i_;
      const bool hex = i_ < n_ && p_[i_] == 'x';
      if (hex) ++i_;
      std::uint32_t cp = 0;
      std::size_t digits = 0;
      for (; i_ < n_; ++i_, ++digits) {
        const int d = DigitValue(p_[i_], hex);
        if (d < 0) break;
        // Capped just above U+10FFFF, so that long digit strings cannot overflow.
        cp =
            std::min<std::uint32_t>(cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
      }
      if (digits == 0 || i_ >= n_ || p_[i_] != ';') return Fail("a bare &", at);
      ++i_;
      if (!IsXmlChar(cp)) return Fail("a reference to a character XML does not allow", at);
      return true;
    }
    const std::size_t name = i_;
    if (i_ >= n_ || !IsNameStart(p_[i_])) return Fail("a bare &", at);
    for (; i_ < n_ && IsNameByte(p_[i_]); ++i_) {
      if (Disallowed(i_)) return Fail("a character XML does not allow", i_);
    }
    if (i_ >= n_ || p_[i_] != ';') return Fail("a bare &", at);
    if (!NameAllowed(name, i_)) return false;
    const std::string_view entity(reinterpret_cast<const char*>(p_ + name), i_ - name);
    ++i_;
    if (entity == "amp" || entity == "lt" || entity == "gt" || entity == "quot" ||
        entity == "apos") {
      return true;
    }
    return Fail("an undefined entity reference", at);
  }

  // At "<".
  bool Markup() {
    if (At("<!--")) return Comment();
    if (At("<![CDATA[")) {
      i_ += 9;
      return SkipPast<kCloseBracket>("]]>");
    }
    if (At("<!DOCTYPE")) return Doctype();
    if (At("<?")) return ProcessingInstruction();
    if (At("</")) {
      i_ += 2;
      if (!SkipTo<kGt | kLt>()) return false;
      if (i_ < n_ && p_[i_] == '>') ++i_;
      return true;
    }
    if (At("<!")) {  // nothing well-formed; the parser refuses it
      i_ += 2;
      return true;
    }
    return StartTag();
  }

  // At "<!--": a comment holds no "--" but the one that ends it.
  bool Comment() {
    const std::size_t at = i_;
    i_ += 4;
    for (;;) {
      if (!SkipTo<kDash>()) return false;
      if (i_ >= n_) return true;
      if (At("-->")) {
        i_ += 3;
        return true;
      }
      if (At("--")) return Fail("\"--\" in a comment", at);
      ++i_;
    }
  }

  bool ProcessingInstruction() {
    const std::size_t at = i_;
    i_ += 2;
    const std::size_t target = i_;
    while (i_ < n_ && IsNameByte(p_[i_]) && !Disallowed(i_)) ++i_;
    if (!NameAllowed(target, i_)) return false;
    if (i_ - target == 3) {
      const auto lower = [&](std::size_t k) { return static_cast<char>(p_[target + k] | 0x20); };
      if (lower(0) == 'x' && lower(1) == 'm' && lower(2) == 'l') {
        if (p_[target] != 'x' || p_[target + 1] != 'm' || p_[target + 2] != 'l')
          return Fail("a processing instruction with the reserved name \"xml\"", at);
        if (at != start_) return Fail("an XML declaration not at the start", at);
        if (!Declaration()) return Fail("an XML declaration that is not of the XML 1.0 form", at);
      }
    }
    // The target ends at white space or at "?>".
    if (i_ < n_ && !At("?>") && (kClass[p_[i_]] & kSpace) == 0)
      return Fail("a processing instruction whose name runs into other characters", at);
    return SkipPast<kQuestion>("?>");
  }

  // Past "<?xml": the pseudo-attributes version ("1." and digits), then perhaps encoding (a
  // name of letters, digits, ".", "_" and "-" that starts with a letter) and standalone ("yes"
  // or "no"), in this order, each after white space; then "?>".
  bool Declaration() {
    const auto pseudo = [this](std::string_view name, auto&& valid) {
      const std::size_t from = i_;
      SkipSpace();
      if (i_ == from || !At(name)) {
        i_ = from;
        return false;
      }
      i_ += name.size();
      SkipSpace();
      if (i_ >= n_ || p_[i_] != '=') return false;
      ++i_;
      SkipSpace();
      if (i_ >= n_ || (p_[i_] != '"' && p_[i_] != '\'')) return false;
      const unsigned char quote = p_[i_++];
      const std::size_t value = i_;
      while (i_ < n_ && p_[i_] != quote) ++i_;
      if (i_ >= n_) return false;
      const std::string_view text(reinterpret_cast<const char*>(p_ + value), i_ - value);
      ++i_;
      return valid(text);
    };
    const auto digits = [](std::string_view s) {
      return !s.empty() &&
             std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto version = [&](std::string_view v) {
      return v.size() > 2 && v.substr(0, 2) == "1." && digits(v.substr(2));
    };
    const auto encoding = [&](std::string_view e) {
      declared_encoding_.assign(e);
      return !e.empty() && letter(e[0]) && std::all_of(e.begin(), e.end(), [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
      });
    };
    const auto standalone = [](std::string_view s) { return s == "yes" || s == "no"; };
    if (!pseudo("version", version)) return false;
    std::size_t before = i_;
    if (!pseudo("encoding", encoding) && i_ != before) return false;
    before = i_;
    if (!pseudo("standalone", standalone) && i_ != before) return false;
    SkipSpace();
    return At("?>");
  }

  // At "<!DOCTYPE": the root's name, perhaps an external identifier, then ">", once and ahead of
  // the root. An internal subset ends the check (see XmlVerdict); the external subset is
  // never read, as XML allows a processor that does not validate.
  bool Doctype() {
    const std::size_t at = i_;
    if (element_seen_) return Fail("a document type declaration after the root element", at);
    if (doctype_seen_) return Fail("a second document type declaration", at);
    doctype_seen_ = true;
    i_ += 9;
    if (!SkipSpace() || i_ >= n_ || !IsNameStart(p_[i_])) return Fail(kMalformedDoctype, at);
    const std::size_t name = i_;
    while (i_ < n_ && IsNameByte(p_[i_])) ++i_;
    if (!NameAllowed(name, i_)) return false;
    if (SkipSpace() && (At("SYSTEM") || At("PUBLIC"))) {
      const bool is_public = p_[i_] == 'P';
      i_ += 6;
      if (!SkipSpace()) return Fail(kMalformedDoctype, at);
      if (is_public && (!PublicLiteral() || !SkipSpace())) return Fail(kMalformedDoctype, at);
      if (!SystemLiteral(at)) return false;
      SkipSpace();
    }
    if (i_ < n_ && p_[i_] == '[') {
      internal_subset_ = true;
      return Fail("a document type with an internal subset", i_);
    }
    if (i_ >= n_ || p_[i_] != '>') return Fail(kMalformedDoctype, at);
    ++i_;
    return true;
  }

  // At the opening quote of the system literal of the document type at `at`: any characters
  // but that quote.
  bool SystemLiteral(std::size_t at) {
    if (i_ >= n_ || (p_[i_] != '"' && p_[i_] != '\'')) return Fail(kMalformedDoctype, at);
    const bool double_quoted = p_[i_++] == '"';
    if (!(double_quoted ? SkipTo<kQuot>() : SkipTo<kApos>())) return false;
    if (i_ >= n_) return Fail(kMalformedDoctype, at);
    ++i_;
    return true;
  }

  // At the opening quote of a public identifier: letters, digits, blanks, CR, LF and a few
  // marks. False for anything else.
  bool PublicLiteral() {
    if (i_ >= n_ || (p_[i_] != '"' && p_[i_] != '\'')) return false;
    const unsigned char quote = p_[i_++];
    static constexpr std::string_view kMarks = "-'()+,./:=?;!*#@$_%";
    for (; i_ < n_ && p_[i_] != quote; ++i_) {
      const unsigned char b = p_[i_];
      const bool allowed = b == ' ' || b == '\r' || b == '\n' || (b >= 'a' && b <= 'z') ||
                           (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           kMarks.find(static_cast<char>(b)) != std::string_view::npos;
      if (!allowed) return false;
    }
    if (i_ >= n_) return false;
    ++i_;
    return true;
  }

  bool StartTag() {
    element_seen_ = true;
    const std::size_t element = ++i_;
    if (!SkipTo<kAttributeNameEnd>()) return false;  // the element's name
    if (!NameAllowed(element, i_)) return false;
    names_.clear();
    for (;;) {
      SkipSpace();
      if (i_ >= n_) break;
      const unsigned char b = p_[i_];
      if (b == '>') {
        ++i_;
        break;
      }
      if (b == '<') break;  // an unclosed tag; the parser refuses it
      if (b == '/' || b == '=') {
        ++i_;
        continue;
      }
      if (b == '"' || b == '\'') {
        if (!Value()) return false;
        continue;
      }
      const std::size_t name = i_;
      if (!SkipTo<kAttributeNameEnd>()) return false;
      const std::size_t name_end = i_;
      if (!NameAllowed(name, name_end)) return false;
      SkipSpace();
      if (i_ >= n_ || p_[i_] != '=') continue;  // no attribute; the parser refuses it
      ++i_;
      names_.emplace_back(
          std::string_view(reinterpret_cast<const char*>(p_ + name), name_end - name), name);
      SkipSpace();
      if (i_ < n_ && (p_[i_] == '"' || p_[i_] == '\'') && !Value()) return false;
    }
    return UniqueNames();
  }

  // At the opening quote of an attribute value.
  bool Value() { return p_[i_++] == '"' ? ValueTo<kQuot>() : ValueTo<kApos>(); }

  template <std::uint16_t kQuote>
  bool ValueTo() {
    for (;;) {
      if (!SkipTo<kQuote | kLt | kAmp>()) return false;
      if (i_ >= n_) return true;
      if (p_[i_] == '<') return Fail("\"<\" in an attribute value", i_);
      if (p_[i_] != '&') {
        ++i_;
        return true;
      }
      if (!Reference()) return false;
    }
  }

  // Sorted, a name given twice stands beside itself: no tag, however many attributes it has,
  // takes quadratic time.
  bool UniqueNames() {
    std::sort(names_.begin(), names_.end());
    for (std::size_t k = 1; k < names_.size(); ++k) {
      if (names_[k].first == names_[k - 1].first) return Twice(names_[k].first, names_[k].second);
    }
    return true;
  }

  // The name goes into a message: a long one is cut at a character boundary, one that is no
  // UTF-8 is left out.
  bool Twice(std::string_view name, std::size_t at) {
    if (name.size() > 64) {
      std::size_t cut = 64;
      while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
      name = name.substr(0, cut);
    }
    if (!IsValidUtf8(name)) return Fail("an attribute twice on one element", at);
    return Fail("attribute \"" + std::string(name) + "\" twice on one element", at);
  }

  const unsigned char* p_;
  std::size_t n_;
  std::string& why_;
  std::size_t i_ = 0;
  std::size_t start_ = 0;  // where a declaration may stand
  bool element_seen_ = false;
  bool doctype_seen_ = false;
  bool internal_subset_ = false;
  std::string declared_encoding_;  // as the declaration names it; empty without one
  // The current start tag's attribute names with their offsets.
  std::vector<std::pair<std::string_view, std::size_t>> names_;
};

}  // namespace

XmlVerdict CheckWellFormedness(std::string_view text, std::string& why, std::string* encoding) {
  Scanner scanner(text, why);
  const bool well_formed = scanner.Run();
  if (encoding != nullptr) *encoding = scanner.DeclaredEncoding();
  if (well_formed) return XmlVerdict::kWellFormed;
  return scanner.StoppedAtInternalSubset() ? XmlVerdict::kInternalSubset
                                           : XmlVerdict::kNotWellFormed;
}

}  // namespace zeljob
