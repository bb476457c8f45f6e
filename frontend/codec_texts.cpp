/*
 * Turns a codec status into one printed text and leaves stopping or cleaning up to the caller. The
 * failures go through report to the error stream, apart from the oversized window, which is
 * printed with its size.
 */
#include "frontend/codec_texts.h"

#include <cstdio>

#include "frontend/messages.h"

namespace zovik {

// Prints the text of a codec outcome other than success.
void report_codec_failure(codec_status status, std::uint16_t window) {
  // There is no default, so a status without a case prints nothing, and a compiler that checks
  // enum switches can point it out.
  switch (status) {
    case codec_status::ok: return;
    case codec_status::bad_wave_header: return report(bad_wave_message);
    case codec_status::no_memory_syg: return report("No memory for syg[].\n");
    case codec_status::no_memory_wdct: return report("No memory for wDCT[].\n");
    case codec_status::no_memory_wdct1: return report("No memory for wDCT1[].\n");
    case codec_status::no_memory_wyjdct: return report("No memory for wyjDCT[].\n");
    case codec_status::no_memory_wejdct: return report("No memory for wejDCT[].\n");
    case codec_status::header_write_failed: return report(write_error_message);
    case codec_status::transform_failed: return report("No memory for cos[].\n");
    case codec_status::header_read_failed: return report(zk7_header_message);
    case codec_status::not_zk7: return report(not_zk7_message);
    case codec_status::window_too_large:
      // The one refusal the system prints on standard output.
      std::printf(window_refusal_message, static_cast<int>(window));
      return;
  }
}

}  // namespace zovik
