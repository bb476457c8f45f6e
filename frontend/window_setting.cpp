#include "frontend/window_setting.h"

#include <cmath>
#include <cstdio>

#include "frontend/args.h"
#include "frontend/messages.h"

namespace zovik {

namespace {

constexpr std::uint16_t largest_window_size = 256;

}  // namespace

std::uint16_t settle_window_size(double requested) {
  // The range check lets 257 to 512 through silently; the second check
  // below catches them. So 257..511 warn once, 513 and up (and +inf) twice.
  const double checked = in_range(requested, 1.0, 512.0, requested, window_range_message);
  if (!(checked >= 1.0)) return fallback_window_size;  // below 1, or NaN
  if (checked >= 512.0 && checked < 513.0) return fallback_window_size;
  if (checked >= largest_window_size + 1.0) {
    report(window_range_message);
    return oversize_window_size;
  }
  // 1 <= checked < 257 here, so the truncation is in range.
  return static_cast<std::uint16_t>(std::trunc(checked));
}

std::uint16_t window_size_from_arguments(std::int16_t argc, const char* const* argv) {
  double requested = default_window_request;
  find_number_option(2, "ws", requested, argc, argv);
  return settle_window_size(requested);
}

}  // namespace zovik
