/*
 * libzovik: the ZOVIK codec as a library.
 *
 * A .zk7 stream is an 18-byte header (signature "KVTzk7", sample rate, sample
 * count, window size) followed by blocks of 8-bit mono samples, each
 * transformed with a fixed-point DCT and coded with fixed codebooks. The
 * library writes exactly the bytes the zovik402 program writes, and decodes
 * every stream exactly as it does.
 *
 * Shape
 *   Encoders, decoders and WAVE readers are opaque handles made by a
 *   _create (or _open) function and released by its _destroy. A handle holds
 *   all of its state: nothing is global, so any number of handles may be used
 *   at once, each from one thread at a time.
 *   Bytes come in through functions the caller calls (feed) or through a
 *   read callback, and go out through a write callback. For whole buffers
 *   there are one-call forms (zovik_encode, zovik_decode, zovik_wave_read_all)
 *   whose results are allocated by the library and released with zovik_free.
 *   Every function that can fail returns a zovik status: ZOVIK_OK (0), or a
 *   negative ZOVIK_ERR_ value that zovik_strerror describes.
 *
 * Samples are unsigned 8-bit values, 128 being silence.
 *
 * Memory is fixed by the window size (a few blocks; the tuned encoder also
 * holds its look-ahead), whatever the length of the stream; only the
 * one-call forms hold whole inputs and outputs.
 */
#ifndef ZOVIK_H
#define ZOVIK_H

#include <stddef.h>
#include <stdint.h>

#if defined(ZOVIK_BUILDING_LIBRARY) && defined(__GNUC__)
#define ZOVIK_API __attribute__((visibility("default")))
#else
#define ZOVIK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ----------------------------------------------------------- */

#define ZOVIK_VERSION_MAJOR 4
#define ZOVIK_VERSION_MINOR 1
#define ZOVIK_VERSION_PATCH 0
#define ZOVIK_VERSION_STRING "4.1.0"
/* One number that grows with every release: major * 10000 + minor * 100 + patch. */
#define ZOVIK_VERSION_NUMBER (ZOVIK_VERSION_MAJOR * 10000 + ZOVIK_VERSION_MINOR * 100 + ZOVIK_VERSION_PATCH)

/* The version of the library actually linked, as "4.1.0". */
ZOVIK_API const char *zovik_version(void);

/* ---- Status codes ------------------------------------------------------ */

enum {
  ZOVIK_OK = 0,
  ZOVIK_ERR_ARGUMENT = -1,      /* a null pointer, a window size outside 1..256, a rate outside 1..65535 */
  ZOVIK_ERR_NO_MEMORY = -2,     /* an allocation failed */
  ZOVIK_ERR_SHORT_HEADER = -3,  /* fewer than ZOVIK_HEADER_SIZE bytes where a .zk7 header was expected */
  ZOVIK_ERR_NOT_ZK7 = -4,       /* the header lacks the .zk7 signature */
  ZOVIK_ERR_BAD_WINDOW = -5,    /* the header's window size is 0 or above 256 */
  ZOVIK_ERR_BAD_WAVE = -6,      /* not a WAVE file of a kind the library reads */
  ZOVIK_ERR_READ = -7,          /* a read callback reported a failure */
  ZOVIK_ERR_WRITE = -8,         /* a write callback reported a failure */
  ZOVIK_ERR_FINISHED = -9,      /* the handle was finished already */
  ZOVIK_ERR_TOO_LONG = -10      /* more than 4,294,967,295 samples for one stream */
};

/* A short English sentence for a status ("success" for ZOVIK_OK, a text
 * naming an unknown code otherwise); never null, never to be freed. */
ZOVIK_API const char *zovik_strerror(int status);

/* ---- Streams and callbacks --------------------------------------------- */

#define ZOVIK_HEADER_SIZE 18
#define ZOVIK_MAX_WINDOW 256
#define ZOVIK_DEFAULT_WINDOW 256

/* What a .zk7 header declares. */
typedef struct zovik_info {
  unsigned sample_rate; /* Hz, 0..65535 as stored */
  uint32_t samples;     /* the decoded length */
  unsigned window_size; /* 1..256 in every stream the library reads */
} zovik_info;

/* Takes `count` bytes; returns 0 when all were taken, anything else when the
 * write failed (the handle then reports ZOVIK_ERR_WRITE and writes no more). */
typedef int (*zovik_write_fn)(void *user, const unsigned char *bytes, size_t count);

/* Delivers up to `capacity` bytes into `into`; returns how many (0 at the end
 * of the data) or a negative value when the read failed. Fewer than asked is
 * fine: the library asks again until it gets 0. */
typedef long (*zovik_read_fn)(void *user, unsigned char *into, size_t capacity);

/* Moves the next read to absolute byte `position`; returns 0 on success.
 * Optional (null) for sources that cannot move, such as pipes. */
typedef int (*zovik_seek_fn)(void *user, uint64_t position);

/* Releases memory the one-call functions returned. Null is fine. */
ZOVIK_API void zovik_free(void *memory);

/* ---- Reading a header --------------------------------------------------- */

/* Reads what the first ZOVIK_HEADER_SIZE bytes of `bytes` declare. */
ZOVIK_API int zovik_read_info(const unsigned char *bytes, size_t size, zovik_info *info);

/* Checks that a whole stream holds every block its header declares: ZOVIK_OK
 * when it does, ZOVIK_ERR_SHORT_HEADER/NOT_ZK7/BAD_WINDOW for a bad header,
 * and 1 when the stream ends before its last declared block (a shorter
 * stream still decodes: the missing samples become silence). When `blocks`
 * is not null it receives the number of whole blocks the stream holds. */
ZOVIK_API int zovik_check(const unsigned char *zk7, size_t size, uint64_t *blocks);

/* ---- Encoding ------------------------------------------------------------ */

typedef struct zovik_encoder zovik_encoder;

/* The header's length when the caller does not know it in advance. */
#define ZOVIK_UNKNOWN_LENGTH 0xFFFFFFFFu

/* An encoder for samples at `sample_rate` Hz (0..65535, as the header
 * stores it) in blocks of `window_size` (1..256; 256 uses the fast
 * transform), writing the stream through `write`; the header goes out at
 * once. The header declares `expected_samples` (or ZOVIK_UNKNOWN_LENGTH);
 * the decoder cuts its output there, so samples fed beyond it are coded but
 * never decoded. When fewer are fed, zovik_encoder_finish gives the header
 * that declares the number fed. Sets *error (when not null) and returns null
 * on failure. */
ZOVIK_API zovik_encoder *zovik_encoder_create(unsigned sample_rate, unsigned window_size, uint32_t expected_samples,
                                              zovik_write_fn write, void *user, int *error);

/* Encodes `count` more samples; any count, 0 included. Whole blocks go out as
 * they fill. */
ZOVIK_API int zovik_encoder_feed(zovik_encoder *encoder, const unsigned char *samples, size_t count);

/* Encodes the last, partial block (padded with silence), flushes the last
 * bits, and when `header` is not null fills it with the stream's final
 * header: write it over the first ZOVIK_HEADER_SIZE bytes of the output
 * when fewer samples than `expected_samples` were fed. */
ZOVIK_API int zovik_encoder_finish(zovik_encoder *encoder, unsigned char header[ZOVIK_HEADER_SIZE]);

ZOVIK_API void zovik_encoder_destroy(zovik_encoder *encoder);

/* One call: encodes `count` samples into a new buffer (*zk7, *zk7_size),
 * released with zovik_free. */
ZOVIK_API int zovik_encode(const unsigned char *samples, size_t count, unsigned sample_rate, unsigned window_size,
                           unsigned char **zk7, size_t *zk7_size);

/* ---- Tuned encoding (since 4.1.0) ---------------------------------------- */

/* The tuned encoder writes the same format, which every decoder reads, but
 * chooses each block's values and tokens by the error of the samples the
 * decoder will write plus lambda times the bits they take, where the
 * historical encoder rounds every coefficient to its nearest step. At the
 * historical encoder's size it gives about 2 dB more signal-to-noise ratio
 * on speech; with a larger lambda, smaller streams. */

/* Aim at the size the historical encoder would write for the same samples. */
#define ZOVIK_LAMBDA_HISTORICAL_SIZE (-1.0)

typedef struct zovik_tuning {
  /* Squared 8-bit steps of error worth one bit: larger values give smaller
   * streams (0 to about 1000; about 4 gives the historical size on speech).
   * Any negative value means ZOVIK_LAMBDA_HISTORICAL_SIZE: lambda then
   * follows the size of a historical encoder that runs alongside. */
  double lambda;
  /* 1..256, or 0 to choose it from the first seconds of the input among a
   * few sizes (256, 224, 192, 160, 128). With a fixed size and
   * ZOVIK_LAMBDA_HISTORICAL_SIZE the size aimed at is the historical
   * encoder's at that window size, otherwise at 256. */
  unsigned window_size;
} zovik_tuning;

/* Like zovik_encoder_create, with the tuned encoder; feed, finish and
 * destroy it with the same functions. Unless both lambda and the window size
 * are fixed, its output begins only after the first 131,072 samples, over
 * which it chooses the window size, or at zovik_encoder_finish for a
 * shorter input, which it may code again to come nearer the historical
 * size; until then it holds those samples and the coded bytes of every
 * size it tries (a few hundred kilobytes at most). A null `tuning` means
 * { ZOVIK_LAMBDA_HISTORICAL_SIZE, 0 }; a lambda that is not a finite
 * number, or a window size above 256, is ZOVIK_ERR_ARGUMENT. */
ZOVIK_API zovik_encoder *zovik_encoder_create_tuned(unsigned sample_rate, const zovik_tuning *tuning,
                                                    uint32_t expected_samples, zovik_write_fn write, void *user,
                                                    int *error);

/* One call, as zovik_encode, with the tuned encoder. */
ZOVIK_API int zovik_encode_tuned(const unsigned char *samples, size_t count, unsigned sample_rate,
                                 const zovik_tuning *tuning, unsigned char **zk7, size_t *zk7_size);

/* ---- Decoding ------------------------------------------------------------ */

typedef struct zovik_decoder zovik_decoder;

/* A decoder that hands its samples to `write` as they are decoded. */
ZOVIK_API zovik_decoder *zovik_decoder_create(zovik_write_fn write, void *user, int *error);

/* Takes `count` more bytes of the stream, in pieces of any size. Samples come
 * out once the header has been read and enough of a block has arrived;
 * the first call that completes a bad header returns its error. */
ZOVIK_API int zovik_decoder_feed(zovik_decoder *decoder, const unsigned char *bytes, size_t count);

/* Ends the stream: the blocks still held are decoded, a block that runs past
 * the end of the stream is dropped, and the output is cut or padded with
 * silence to the declared count. A stream shorter than its header gives
 * ZOVIK_ERR_SHORT_HEADER. */
ZOVIK_API int zovik_decoder_finish(zovik_decoder *decoder);

/* The header once read (ZOVIK_OK), or ZOVIK_ERR_SHORT_HEADER before. */
ZOVIK_API int zovik_decoder_info(const zovik_decoder *decoder, zovik_info *info);

/* After zovik_decoder_finish has succeeded, what zovik_check says of the
 * whole stream: ZOVIK_OK when its blocks gave every declared sample, 1 when
 * it ended before its last declared block; `blocks`, when not null,
 * receives the number of whole blocks it held. ZOVIK_ERR_ARGUMENT before. */
ZOVIK_API int zovik_decoder_check(const zovik_decoder *decoder, uint64_t *blocks);

ZOVIK_API void zovik_decoder_destroy(zovik_decoder *decoder);

/* Decodes the stream that `read` delivers to its end, through `write`:
 * the decoder's whole life in one call. When `info` is not null it receives
 * the header. */
ZOVIK_API int zovik_decode_stream(zovik_read_fn read, void *read_user, zovik_write_fn write, void *write_user,
                                  zovik_info *info);

/* One call: decodes a whole stream into a new buffer of info->samples
 * samples (*samples, *count), released with zovik_free. `info` may be null. */
ZOVIK_API int zovik_decode(const unsigned char *zk7, size_t size, unsigned char **samples, size_t *count,
                           zovik_info *info);

/* ---- Reading WAVE files -------------------------------------------------- */

/* RIFF WAVE files as the zovik402 program reads them: PCM, 1 or 2 channels,
 * 1 to 16 bits, the data chunk directly behind the fmt chunk. Stereo is
 * folded to mono and wider samples are reduced to 8 bits. Like the program,
 * the reader goes on behind the data chunk to the end of the file; the
 * header's count (zovik_wave_info.samples) says where the data ends, and a
 * file cut short gives fewer. zovik402 e codes everything read with the
 * header count as expected_samples. */

typedef struct zovik_wave_info {
  unsigned sample_rate;
  unsigned channels;
  unsigned bits_per_sample;
  uint32_t samples; /* frames the header declares */
} zovik_wave_info;

typedef struct zovik_wave_reader zovik_wave_reader;

/* Reads the header through `read`, and `seek` when the header points back
 * to an earlier byte; `seek` may be null for a source read in order, such
 * as a pipe. */
ZOVIK_API zovik_wave_reader *zovik_wave_open(zovik_read_fn read, zovik_seek_fn seek, void *user,
                                             zovik_wave_info *info, int *error);

/* Up to `capacity` 8-bit mono samples into `samples`; *got receives how many
 * (0 at the end of the declared data or of the file). */
ZOVIK_API int zovik_wave_read(zovik_wave_reader *reader, unsigned char *samples, size_t capacity, size_t *got);

ZOVIK_API void zovik_wave_close(zovik_wave_reader *reader);

/* One call: the 8-bit mono samples of a whole WAVE file in memory. */
ZOVIK_API int zovik_wave_read_all(const unsigned char *wave, size_t size, unsigned char **samples, size_t *count,
                                  zovik_wave_info *info);

#ifdef __cplusplus
}
#endif

#endif /* ZOVIK_H */
