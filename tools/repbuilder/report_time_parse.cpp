/*
 * Reads a time text by cutting fixed-width parts off both ends and looking up what is left between
 * them as a month name, then has mktime turn the fields into an instant. TimeOf puts a recorded
 * instant before that parse. The month table comes from the caller; the process time zone decides
 * what a local time means.
 */
#include "repbuilder/report_time_parse.h"

#include <cstdio>

#include "repbuilder/html_text.h"

namespace zeljob::repbuilder {

MonthNames LocaleMonthNames() {
  MonthNames names;
  for (int m = 0; m < 12; ++m) {
    std::tm tm{};
    tm.tm_year = 100;
    tm.tm_mon = m;
    tm.tm_mday = 15;
    char buffer[64];
    // A result of 0 leaves an empty name, which MonthIndex skips. Until setlocale has been called
    // the names are those of the "C" locale.
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%b", &tm);
    names[m].assign(buffer, n);
  }
  return names;
}

namespace {

const MonthNames kEnglishMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Bytes outside ASCII must be equal: "DEC" matches "Dec", but an accented capital does not match
// its small letter.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Tries the caller's table before the English one, and in each an exact match before a caseless
// one, so a locale name wins over an English name of the same spelling. Gives 0 to 11, or -1.
int MonthIndex(std::string_view name, const MonthNames& months) {
  for (const MonthNames* table : {&months, &kEnglishMonths}) {
    for (int m = 0; m < 12; ++m) {
      if (!(*table)[m].empty() && (*table)[m] == name) return m;
    }
    for (int m = 0; m < 12; ++m) {
      if (!(*table)[m].empty() && EqualsIgnoringAsciiCase((*table)[m], name)) return m;
    }
  }
  return -1;
}

// Reads exactly `digits` decimal digits at text[pos].
bool ReadNumber(std::string_view text, std::size_t pos, int digits, int& value) {
  if (pos + digits > text.size()) return false;
  // On failure this may hold only the leading digits, so use it only after true.
  value = 0;
  for (int k = 0; k < digits; ++k) {
    const char c = text[pos + k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::optional<std::time_t> ParseReportTime(std::string_view text, const MonthNames& months) {
  text = TrimmedBlanks(text);
  // "yyyy " + month + " dd hh:mm:ss": the month is whatever lies between the fixed parts, so
  // abbreviations with dots or blanks in them are read too.
  constexpr std::size_t kHead = 5, kTail = 12;
  // At least 18 bytes keep every fixed index below in range. "2026 Dec 21 02:10:00" has 20, so
  // tail is 8 and the month is the 3 bytes from 5.
  if (text.size() < kHead + 1 + kTail) return std::nullopt;
  int year, day, hour, minute, second;
  const std::size_t tail = text.size() - kTail;
  if (!ReadNumber(text, 0, 4, year) || text[4] != ' ' || text[tail] != ' ' ||
      !ReadNumber(text, tail + 1, 2, day) || text[tail + 3] != ' ' ||
      !ReadNumber(text, tail + 4, 2, hour) || text[tail + 6] != ':' ||
      !ReadNumber(text, tail + 7, 2, minute) || text[tail + 9] != ':' ||
      !ReadNumber(text, tail + 10, 2, second)) {
    return std::nullopt;
  }
  const int month = MonthIndex(text.substr(kHead, tail - kHead), months);
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 0 || day < 1 || day > kDays[month] || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;  // the stamps are local wall-clock times; let the zone rules decide
  const std::time_t t = std::mktime(&tm);
  // mktime normalises instead of failing: 29 Feb 2023 comes back as 1 March, and the changed day
  // gives it away.
  if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day) return std::nullopt;  // 29 Feb
  return t;
}

std::optional<std::time_t> TimeOf(const std::string* text,
                                  const std::optional<std::time_t>& recorded,
                                  const MonthNames& months) {
  if (!text) return std::nullopt;
  return recorded ? recorded : ParseReportTime(*text, months);
}

std::string FormatDuration(std::time_t seconds) {
  if (seconds < 0) seconds = 0;
  const long long s = seconds;
  char buffer[64];
  if (s >= 86400) {
    // 90061 seconds give "1 d 1:01:01".
    std::snprintf(buffer, sizeof buffer, "%lld d %lld:%02lld:%02lld", s / 86400, s % 86400 / 3600,
                  s % 3600 / 60, s % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s % 3600 / 60, s % 60);
  }
  return buffer;
}

}  // namespace zeljob::repbuilder
