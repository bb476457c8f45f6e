// Stand-ins until the codec pipeline exists.
#include "codec/decoder.h"
#include "codec/encoder.h"
namespace zovik {
std::int16_t encode() { return 1; }
std::int16_t decode() { return 1; }
}  // namespace zovik
