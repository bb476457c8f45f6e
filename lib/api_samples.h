// The library's names for sample forms and WAVE refusals, and the core's.
#pragma once

#include <optional>

#include "wave/sample_format.h"
#include "wave/wave_stream_reader.h"
#include "zovik.h"

namespace zovik {

// Translates between the C interface's integer codes and the core's enums, so that neither side
// depends on the other's numbering. A format code from a caller may be any int, so an unknown one
// gives an empty optional to be checked before use; 6, for example, gives nullopt.
constexpr std::optional<sample_format> core_format(int format) {
  switch (format) {
    case ZOVIK_SAMPLE_U8: return sample_format::unsigned8;
    case ZOVIK_SAMPLE_S16: return sample_format::signed16;
    case ZOVIK_SAMPLE_S32: return sample_format::signed32;
    case ZOVIK_SAMPLE_FLOAT: return sample_format::float32;
    case ZOVIK_SAMPLE_DOUBLE: return sample_format::float64;
    default: return std::nullopt;
  }
}

constexpr int api_format(sample_format format) {
  switch (format) {
    case sample_format::unsigned8: return ZOVIK_SAMPLE_U8;
    case sample_format::signed16: return ZOVIK_SAMPLE_S16;
    case sample_format::signed32: return ZOVIK_SAMPLE_S32;
    case sample_format::float32: return ZOVIK_SAMPLE_FLOAT;
    case sample_format::float64: return ZOVIK_SAMPLE_DOUBLE;
  }
  // No ZOVIK_SAMPLE_ code is 0, so this cannot be mistaken for a format.
  return 0;
}

constexpr int api_status(wave_refusal refusal) {
  switch (refusal) {
    case wave_refusal::none: return ZOVIK_OK;
    case wave_refusal::not_wave: return ZOVIK_ERR_BAD_WAVE;
    case wave_refusal::no_fmt: return ZOVIK_ERR_WAVE_NO_FMT;
    case wave_refusal::data_before_fmt: return ZOVIK_ERR_WAVE_DATA_FIRST;
    case wave_refusal::no_data: return ZOVIK_ERR_WAVE_NO_DATA;
    case wave_refusal::cut_chunk: return ZOVIK_ERR_WAVE_CUT;
    case wave_refusal::bad_fmt: return ZOVIK_ERR_WAVE_BAD_FMT;
    case wave_refusal::other_encoding: return ZOVIK_ERR_WAVE_ENCODING;
    // open_reader compares against this status and the next to decide whether the refused fmt
    // chunk's fields still reach the caller, so both must stay distinct from the other refusals.
    case wave_refusal::pcm_size: return ZOVIK_ERR_WAVE_PCM_SIZE;
    case wave_refusal::float_size: return ZOVIK_ERR_WAVE_FLOAT_SIZE;
    case wave_refusal::read_failed: return ZOVIK_ERR_READ;
  }
  // A value outside the cases still counts as a refusal, never as ZOVIK_OK.
  return ZOVIK_ERR_BAD_WAVE;
}

}  // namespace zovik
