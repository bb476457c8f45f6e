/* The .zk7 format for SoX (libsox_fmt_zk7.so), over the library's C
 * interface: reads with the header's length for soxi, and writes the bytes
 * the zovik command writes for the same samples, reduced to the codec's
 * 8-bit mono by the library's rule from however many channels SoX hands
 * over.
 *
 * The encoder: without -C the default one; -C 0 the tuned one at the
 * default one's size (zovik encode --best); -C X the tuned one trading X
 * squared steps of error for a bit (zovik encode --lambda X). */
#include <math.h>
#include <sox.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zovik.h>

/* SoX's plug-in interface for a handler's errors; exported by libsox but
 * declared only in its private header. */
void lsx_fail_errno(sox_format_t *ft, int sox_errno, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

#define BYTES_PER_READ 4096
#define FRAMES_PER_PIECE 1024
/* A larger run of decoder output than this in one write can only be the
 * silence that pads a cut stream, which is counted rather than held. */
#define LARGEST_HELD_RUN (1u << 20)

typedef struct {
  /* Reading: what the decoder wrote and SoX has not taken yet, then a run
   * of silence. */
  zovik_decoder *decoder;
  unsigned char *held;
  size_t held_count, held_taken, held_room;
  uint64_t silence;
  int at_end;
  int out_of_memory;
  /* Writing. */
  zovik_encoder *encoder;
  unsigned char first_header[ZOVIK_HEADER_SIZE];
  size_t first_header_have;
  int write_failed;
  /* The whole stream, when its length is unknown and the output cannot
   * seek back to the header: written at the end. */
  int holding;
  unsigned char *output;
  size_t output_count, output_room;
  sox_sample_t *carry; /* a frame begun in one write and ended in the next */
  unsigned char *bytes; /* a piece of 8-bit frames */
  size_t carry_count;
} zk7_state;

static int all_silence(const unsigned char *samples, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (samples[i] != 128) return 0;
  return 1;
}

static int hold_samples(void *user, const unsigned char *samples, size_t count) {
  zk7_state *state = user;
  if (state->silence == 0 && count > LARGEST_HELD_RUN && all_silence(samples, count)) {
    state->silence = count;
    return 0;
  }
  if (state->silence > 0) {
    if (!all_silence(samples, count)) return -1; /* nothing follows the padding */
    state->silence += count;
    return 0;
  }
  if (state->held_taken > 0) {
    memmove(state->held, state->held + state->held_taken, state->held_count - state->held_taken);
    state->held_count -= state->held_taken;
    state->held_taken = 0;
  }
  if (state->held_count + count > state->held_room) {
    const size_t room = (state->held_count + count) * 2;
    unsigned char *grown = realloc(state->held, room);
    if (grown == NULL) {
      state->out_of_memory = 1;
      return -1;
    }
    state->held = grown;
    state->held_room = room;
  }
  memcpy(state->held + state->held_count, samples, count);
  state->held_count += count;
  return 0;
}

static int zk7_startread(sox_format_t *ft) {
  zk7_state *state = ft->priv;
  unsigned char header[ZOVIK_HEADER_SIZE];
  zovik_info info;
  const size_t got = fread(header, 1, sizeof header, ft->fp);
  int status = zovik_read_info(header, got, &info);
  if (status != ZOVIK_OK) {
    lsx_fail_errno(ft, SOX_EHDR, "not a .zk7 file: %s", zovik_strerror(status));
    return SOX_EOF;
  }
  state->decoder = zovik_decoder_create(hold_samples, state, &status);
  if (state->decoder == NULL || zovik_decoder_feed(state->decoder, header, got) != ZOVIK_OK) {
    lsx_fail_errno(ft, SOX_ENOMEM, "cannot decode: %s", zovik_strerror(status));
    return SOX_EOF;
  }
  ft->signal.rate = info.sample_rate;
  ft->signal.channels = 1;
  ft->signal.precision = 8;
  ft->signal.length = info.samples;
  ft->encoding.encoding = SOX_ENCODING_UNSIGNED;
  ft->encoding.bits_per_sample = 8;
  return SOX_SUCCESS;
}

/* Feeds the decoder until it has written `wanted` samples or the stream
 * has ended. */
static int decode_ahead(sox_format_t *ft, size_t wanted) {
  zk7_state *state = ft->priv;
  unsigned char bytes[BYTES_PER_READ];
  while (!state->at_end && state->held_count - state->held_taken < wanted) {
    const size_t got = fread(bytes, 1, sizeof bytes, ft->fp);
    int status;
    if (got == 0) {
      state->at_end = 1;
      status = zovik_decoder_finish(state->decoder);
    } else {
      status = zovik_decoder_feed(state->decoder, bytes, got);
    }
    if (status != ZOVIK_OK) {
      lsx_fail_errno(ft, SOX_EOF, "cannot decode: %s",
                     zovik_strerror(state->out_of_memory ? ZOVIK_ERR_NO_MEMORY : status));
      return SOX_EOF;
    }
  }
  return SOX_SUCCESS;
}

/* SoX's own macros for these shift signed values out of range. */
static sox_sample_t byte_to_sample(unsigned char byte) { return ((sox_sample_t)byte - 128) * (1 << 24); }

/* To the nearest byte, clipped at the top. */
static unsigned char sample_to_byte(sox_sample_t sample) {
  const int64_t shifted = (int64_t)sample + (1 << 23);
  int64_t nearest = shifted / (1 << 24);
  if (shifted % (1 << 24) < 0) --nearest; /* the division truncates; the floor is wanted */
  return (unsigned char)(nearest > 127 ? 255 : nearest + 128);
}

static size_t zk7_read(sox_format_t *ft, sox_sample_t *buffer, size_t length) {
  zk7_state *state = ft->priv;
  if (decode_ahead(ft, length) != SOX_SUCCESS) return 0;
  size_t given = 0;
  for (; given < length && state->held_taken < state->held_count; ++given)
    buffer[given] = byte_to_sample(state->held[state->held_taken++]);
  for (; given < length && state->silence > 0; ++given, --state->silence) buffer[given] = 0;
  return given;
}

static int zk7_stopread(sox_format_t *ft) {
  zk7_state *state = ft->priv;
  zovik_decoder_destroy(state->decoder);
  free(state->held);
  return SOX_SUCCESS;
}

static int put_bytes(void *user, const unsigned char *bytes, size_t count) {
  sox_format_t *ft = user;
  zk7_state *state = ft->priv;
  const size_t header_part =
      count < ZOVIK_HEADER_SIZE - state->first_header_have ? count : ZOVIK_HEADER_SIZE - state->first_header_have;
  memcpy(state->first_header + state->first_header_have, bytes, header_part);
  state->first_header_have += header_part;
  if (state->holding) {
    if (state->output_count + count > state->output_room) {
      const size_t room = (state->output_count + count) * 2;
      unsigned char *grown = realloc(state->output, room);
      if (grown == NULL) return -1;
      state->output = grown;
      state->output_room = room;
    }
    memcpy(state->output + state->output_count, bytes, count);
    state->output_count += count;
    return 0;
  }
  if (fwrite(bytes, 1, count, ft->fp) != count) {
    state->write_failed = 1;
    return -1;
  }
  return 0;
}

/* The length for the header: left open when the header can be written
 * again at the end, else SoX's count of the frames to come. */
static uint32_t expected_length(const sox_format_t *ft) {
  const uint64_t frames = ft->signal.length / ft->signal.channels;
  if (ft->seekable || ft->signal.length == 0 || ft->signal.length == SOX_UNKNOWN_LEN || frames >= ZOVIK_UNKNOWN_LENGTH)
    return ZOVIK_UNKNOWN_LENGTH;
  return (uint32_t)frames;
}

static int zk7_startwrite(sox_format_t *ft) {
  zk7_state *state = ft->priv;
  const double rate = ft->signal.rate;
  if (rate < 1 || rate > 65535 || rate != floor(rate)) {
    lsx_fail_errno(ft, SOX_EFMT, "a .zk7 file holds a whole rate of 1 to 65535 Hz, not %g Hz (resample with -r)",
                   rate);
    return SOX_EOF;
  }
  const double compression = ft->encoding.compression;
  if (compression != HUGE_VAL && !(compression >= 0 && compression <= 1000)) {
    lsx_fail_errno(ft, SOX_EFMT, "-C takes 0 (the tuned encoder) or a lambda up to 1000, not %g", compression);
    return SOX_EOF;
  }
  state->carry = calloc(ft->signal.channels, sizeof *state->carry);
  state->bytes = malloc((size_t)FRAMES_PER_PIECE * ft->signal.channels);
  if (state->carry == NULL || state->bytes == NULL) {
    lsx_fail_errno(ft, SOX_ENOMEM, "out of memory");
    return SOX_EOF;
  }
  const uint32_t expected = expected_length(ft);
  state->holding = !ft->seekable && expected == ZOVIK_UNKNOWN_LENGTH;
  int status = ZOVIK_OK;
  if (compression == HUGE_VAL) {
    state->encoder = zovik_encoder_create((unsigned)rate, ZOVIK_DEFAULT_WINDOW, expected, put_bytes, ft,
                                          &status);
  } else {
    const zovik_tuning tuning = {compression == 0 ? ZOVIK_LAMBDA_HISTORICAL_SIZE : compression, 0, 0, ZOVIK_TUNE_PERCEPTUAL};
    state->encoder = zovik_encoder_create_tuned((unsigned)rate, &tuning, expected, put_bytes, ft, &status);
  }
  if (state->encoder == NULL) {
    lsx_fail_errno(ft, SOX_EOF, "cannot encode: %s", zovik_strerror(status));
    return SOX_EOF;
  }
  ft->signal.precision = ft->signal.precision <= 8 ? 8 : ft->signal.precision;
  return SOX_SUCCESS;
}

/* Whole frames of SoX's samples to codec samples. Samples of 8 bits go as
 * the bytes they were, so that the library averages bytes as it does for an
 * 8-bit WAVE file; wider ones go as 32-bit words, whose top 16 bits the
 * library averages as it does a 16-bit file's. */
static int encode_frames(sox_format_t *ft, const sox_sample_t *samples, size_t frames) {
  zk7_state *state = ft->priv;
  const unsigned channels = ft->signal.channels;
  unsigned char codec[FRAMES_PER_PIECE];
  while (frames > 0) {
    const size_t piece = frames < FRAMES_PER_PIECE ? frames : FRAMES_PER_PIECE;
    int status;
    if (ft->signal.precision <= 8) {
      for (size_t i = 0; i < piece * channels; ++i) state->bytes[i] = sample_to_byte(samples[i]);
      status = zovik_convert(state->bytes, piece, channels, ZOVIK_SAMPLE_U8, codec);
    } else {
      status = zovik_convert(samples, piece, channels, ZOVIK_SAMPLE_S32, codec);
    }
    if (status == ZOVIK_OK) status = zovik_encoder_feed(state->encoder, codec, piece);
    if (status != ZOVIK_OK) {
      lsx_fail_errno(ft, SOX_EOF, "cannot encode: %s", zovik_strerror(status));
      return SOX_EOF;
    }
    samples += piece * channels;
    frames -= piece;
  }
  return SOX_SUCCESS;
}

static size_t zk7_write(sox_format_t *ft, const sox_sample_t *buffer, size_t length) {
  zk7_state *state = ft->priv;
  const unsigned channels = ft->signal.channels;
  size_t used = 0;
  if (state->carry_count > 0) {
    while (state->carry_count < channels && used < length) state->carry[state->carry_count++] = buffer[used++];
    if (state->carry_count < channels) return length;
    if (encode_frames(ft, state->carry, 1) != SOX_SUCCESS) return 0;
    state->carry_count = 0;
  }
  const size_t frames = (length - used) / channels;
  if (encode_frames(ft, buffer + used, frames) != SOX_SUCCESS) return 0;
  used += frames * channels;
  while (used < length) state->carry[state->carry_count++] = buffer[used++];
  return length;
}

static int zk7_stopwrite(sox_format_t *ft) {
  zk7_state *state = ft->priv;
  unsigned char header[ZOVIK_HEADER_SIZE];
  const int status = zovik_encoder_finish(state->encoder, header);
  zovik_encoder_destroy(state->encoder);
  free(state->carry);
  free(state->bytes);
  if (status != ZOVIK_OK) {
    free(state->output);
    lsx_fail_errno(ft, SOX_EOF, "cannot encode: %s", zovik_strerror(status));
    return SOX_EOF;
  }
  if (state->holding) {
    memcpy(state->output, header, ZOVIK_HEADER_SIZE);
    const int written = fwrite(state->output, 1, state->output_count, ft->fp) == state->output_count;
    free(state->output);
    if (!written) lsx_fail_errno(ft, SOX_EOF, "cannot write: %s", zovik_strerror(ZOVIK_ERR_WRITE));
    return written ? SOX_SUCCESS : SOX_EOF;
  }
  if (memcmp(header, state->first_header, ZOVIK_HEADER_SIZE) == 0) return SOX_SUCCESS;
  if (!ft->seekable || fseeko(ft->fp, 0, SEEK_SET) != 0 || fwrite(header, 1, sizeof header, ft->fp) != sizeof header) {
    /* SoX promised a length and the input ended before it. */
    lsx_warn("the .zk7 header's length could not be written back: decoders will pad the stream with silence");
  }
  return SOX_SUCCESS;
}

/* The one symbol SoX looks up in the module. */
__attribute__((visibility("default"))) sox_format_handler_t const *lsx_zk7_format_fn(void);

sox_format_handler_t const *lsx_zk7_format_fn(void) {
  static char const *const names[] = {"zk7", NULL};
  static unsigned const write_encodings[] = {SOX_ENCODING_UNSIGNED, 8, 0, SOX_ENCODING_SIGN2, 16, 24, 32, 0, 0};
  static sox_format_handler_t const handler = {
      SOX_LIB_VERSION_CODE, "ZOVIK .zk7: lossy 8-bit mono", names, 0,
      zk7_startread,         zk7_read,                        zk7_stopread, zk7_startwrite,
      zk7_write,             zk7_stopwrite,                   NULL,         write_encodings,
      NULL,                  sizeof(zk7_state)};
  return &handler;
}
