/*
 * Converts between timestamp text of fixed width and instants in UTC. parseDateTime checks the
 * length first, since the later steps index fixed positions, then the digits and separators, the
 * ranges and the calendar, and takes the offset off last. formatDateTime splits an instant back
 * into a date and a time of day. Neither keeps any state.
 */
#include "exchange/DateTime.h"

#include <array>
#include <cstdio>

namespace skiffwise {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Takes exactly count decimal digits, with no sign or space. The caller must have made sure that
// text reaches at + count, as nothing here checks it.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::optional<DateTime> parseDateTime(std::string_view text) {
  // 2025-03-14T09:26:53Z or 2025-03-14T10:26:53+01:00
  if (text.size() != 20 && text.size() != 25) return std::nullopt;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digitsAt(text, 0, 4, year) || text[4] != '-' || !digitsAt(text, 5, 2, month) || text[7] != '-' ||
      !digitsAt(text, 8, 2, day) || text[10] != 'T' || !digitsAt(text, 11, 2, hour) || text[13] != ':' ||
      !digitsAt(text, 14, 2, minute) || text[16] != ':' || !digitsAt(text, 17, 2, second)) {
    return std::nullopt;
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // Has to come before the conversion to sys_days, which would quietly carry 2025-02-30 over to 2
  // March.
  if (!date.ok()) return std::nullopt;

  seconds offset{0};
  if (text.size() == 20) {
    if (text[19] != 'Z') return std::nullopt;
  } else {
    const char sign = text[19];
    int offsetHours = 0, offsetMinutes = 0;
    if ((sign != '+' && sign != '-') || !digitsAt(text, 20, 2, offsetHours) || text[22] != ':' ||
        !digitsAt(text, 23, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
      return std::nullopt;
    }
    offset = hours{offsetHours} + minutes{offsetMinutes};
    if (sign == '-') offset = -offset;
  }
  const DateTime local = std::chrono::sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
  // A positive offset means local time is ahead of UTC, so it is subtracted: 10:26:53+01:00 gives
  // 09:26:53Z.
  return local - offset;
}

std::optional<std::string> formatDateTime(DateTime instant) {
  // Rounding down, not toward zero, keeps instants before 1970 in their own day: one second before
  // the epoch becomes 1969-12-31 and 23:59:59.
  const auto day = std::chrono::floor<days>(instant);
  const std::chrono::year_month_day date{day};
  const int year = static_cast<int>(date.year());
  // Parsed input can land here too: 0000-01-01T00:00:00+01:00 falls in the year -1.
  if (year < 0 || year > 9999) return std::nullopt;
  const std::chrono::hh_mm_ss time{instant - day};
  std::array<char, 64> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02uT%02d:%02d:%02dZ", year,
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return std::string(buffer.data(), 20);
}

}  // namespace skiffwise
