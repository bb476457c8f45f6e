// The programs' texts for what the encoder and the decoder report.
#pragma once

#include <cstdint>

#include "codec/codec_status.h"

namespace zovik {

// Prints the text of a codec outcome other than success, on the stream the
// system has always used for it. `window` is the header's window size, which
// the refusal of an oversized one shows.
void report_codec_failure(codec_status status, std::uint16_t window);

}  // namespace zovik
