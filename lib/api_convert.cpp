// Converting caller buffers to codec samples, by the core's one rule.
#include <cstdint>
#include <optional>

#include "api_samples.h"
#include "wave/mono_fold.h"
#include "zovik.h"

namespace {

// Checks that the buffers can be addressed at all. Null pointers are accepted when there are no
// frames, since nothing is then read or written.
bool valid(const void* frames, size_t frame_count, unsigned channels, const void* out) {
  if (channels == 0) return false;
  // Dividing avoids the overflow that frame_count * channels could cause: with 2 channels the
  // limit is SIZE_MAX / 2 frames.
  if (frame_count > SIZE_MAX / channels) return false;
  return frame_count == 0 || (frames && out);
}

}  // namespace

extern "C" {

// Writes one byte a frame, so `samples` needs room for frame_count bytes whatever the channel
// count.
int zovik_convert(const void* frames, size_t frame_count, unsigned channels, int format, unsigned char* samples) {
  const std::optional<zovik::sample_format> form = zovik::core_format(format);
  if (!form || !valid(frames, frame_count, channels, samples)) return ZOVIK_ERR_ARGUMENT;
  zovik::fold_to_codec(frames, frame_count, channels, *form, samples);
  return ZOVIK_OK;
}

// Takes the same input as zovik_convert, but writes one float a frame.
int zovik_convert_levels(const void* frames, size_t frame_count, unsigned channels, int format, float* levels) {
  const std::optional<zovik::sample_format> form = zovik::core_format(format);
  if (!form || !valid(frames, frame_count, channels, levels)) return ZOVIK_ERR_ARGUMENT;
  zovik::fold_to_levels(frames, frame_count, channels, *form, levels);
  return ZOVIK_OK;
}

}  // extern "C"
