#include "util/iso_time.h"

#include <cstdio>
#include <ctime>

#include "util/local_time.h"
#include "util/report_time.h"

namespace zeljob {

std::string IsoTime(WallTime when) {
  using namespace std::chrono;
  const auto ms_total = duration_cast<milliseconds>(when.time_since_epoch()).count();
  auto secs = static_cast<std::time_t>(ms_total / 1000);
  long long ms = ms_total % 1000;
  if (ms < 0) {
    ms += 1000;
    --secs;
  }
  const std::tm local = LocalTime(secs);
  const long offset_min = local.tm_gmtoff / 60;
  const long abs_min = offset_min < 0 ? -offset_min : offset_min;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, ms, offset_min < 0 ? '-' : '+', abs_min / 60, abs_min % 60);
  return text;
}

std::string IsoTimeNow() {
  return IsoTime(std::chrono::system_clock::now());
}

bool IsRecordTime(const std::string& text) {
  // yyyy-mm-ddThh:mm:ss.fff+hh:mm
  static constexpr char kShape[] = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
  if (text.size() != sizeof kShape - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool ok = kShape[i] == 'd'   ? c >= '0' && c <= '9'
                    : kShape[i] == '+' ? c == '+' || c == '-'
                                       : c == kShape[i];
    if (!ok) return false;
  }
  auto at = [&](std::size_t from, std::size_t digits) {
    int v = 0;
    for (std::size_t i = from; i < from + digits; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int year = at(0, 4), month = at(5, 2), day = at(8, 2);
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  if (at(11, 2) > 23 || at(14, 2) > 59 || at(17, 2) > 59) return false;
  const int offset_min = at(24, 2) * 60 + at(27, 2);
  return at(27, 2) <= 59 && offset_min <= 18 * 60;
}

std::optional<double> ParseIsoTime(const std::string& text) {
  // yyyy-mm-ddThh:mm:ss[.fff...](Z|+hh:mm|-hh:mm)
  int y, mo, d, h, mi, s;
  int used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) !=
          6 ||
      used != 19)
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::size_t pos = static_cast<std::size_t>(used);
  double fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    double scale = 0.1;
    const std::size_t first = ++pos;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
      fraction += (text[pos] - '0') * scale;
      scale /= 10;
    }
    if (pos == first) return std::nullopt;
  }
  long offset_s = 0;
  if (pos < text.size() && text[pos] == 'Z') {
    ++pos;
  } else if (pos + 6 == text.size() && (text[pos] == '+' || text[pos] == '-') &&
             text[pos + 3] == ':') {
    int oh, om;
    if (std::sscanf(text.c_str() + pos + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
    offset_s = (text[pos] == '-' ? -1 : 1) * (oh * 3600L + om * 60L);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  std::tm utc{};
  utc.tm_year = y - 1900;
  utc.tm_mon = mo - 1;
  utc.tm_mday = d;
  utc.tm_hour = h;
  utc.tm_min = mi;
  utc.tm_sec = s;
  const std::time_t t = timegm(&utc);
  return static_cast<double>(t - offset_s) + fraction;
}

std::optional<WallTime> ParseIsoWallTime(const std::string& text) {
  const std::optional<double> secs = ParseIsoTime(text);
  if (!secs) return std::nullopt;
  // To the millisecond the text gives, so that a double's rounding cannot move it to the
  // second before.
  const auto ms =
      std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(*secs));
  return WallTime(std::chrono::duration_cast<WallTime::duration>(ms));
}

ReportStamp ReportStampOfIso(const std::string& text) {
  const std::optional<WallTime> when = ParseIsoWallTime(text);
  if (!when) return {};
  return ReportStamp::At(*when);
}

}  // namespace zeljob
