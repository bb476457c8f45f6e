// The width of the terminal progress lines are drawn on. A line wider than
// the terminal wraps onto a second row, and a redraw that moves back one
// row per line then leaves the extra rows on the screen; so lines are cut
// to the width, which is read again whenever the window changes size.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zovik::command {

// Columns of the terminal open as `fd`, or nothing when it is no terminal
// or does not say.
std::optional<std::size_t> terminal_columns(int fd);

// From the first call on, SIGWINCH marks the window size as changed.
void watch_window_size();
// Whether the window changed size since the last call.
bool window_size_changed();

// `text` cut to at most `columns` columns, counting a UTF-8 character as
// the columns it takes (two for the wide characters of East Asian scripts,
// one for anything undecodable).
std::string cut_to_columns(const std::string& text, std::size_t columns);

// `name` followed by `rest` in at most `columns` columns. What does not fit
// is taken from the start of the name, shown as "...", so that the end of
// the name and all of `rest` stay; when `rest` alone barely fits, the
// whole is cut at its end.
std::string fit_to_columns(const std::string& name, const std::string& rest, std::size_t columns);

}  // namespace zovik::command
