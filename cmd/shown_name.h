// File names as the command prints them. On a terminal, a name holding a
// control character or bytes that are not UTF-8 could move the cursor,
// recolour the screen or begin a line that looks like another message, so
// such a name is shown quoted as `ls --quoting-style=shell-escape` quotes
// it: a form the shell reads back as the same name. Messages to a pipe or
// a file keep every name byte for byte.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zovik::command {

// `name` quoted for a POSIX shell, with $'...' escapes for the bytes that
// cannot be shown, exactly as ls's shell-escape style writes it. A name
// that needs no quoting comes back as it is.
std::string shell_escaped(std::string_view name);

// Whether `text` holds a control character (C0, DEL or C1) or a byte
// outside well-formed UTF-8.
bool has_unshowable_bytes(std::string_view text);

// `name` as it is to be printed: shell_escaped when it goes to a terminal
// and has unshowable bytes, unchanged otherwise.
std::string shown_name(const std::string& name, bool on_terminal);
std::string shown_name(const std::string& name, std::FILE* stream);

// Text other than a name (a reason that may quote a directory) for a
// terminal: each unshowable character or byte becomes '?'.
std::string shown_text(const std::string& text, bool on_terminal);

}  // namespace zovik::command
