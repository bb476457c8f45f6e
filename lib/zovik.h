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
 *   _create (or _open) function and released by its _destroy (or _close),
 *   which takes null as well. A handle must not be used after it has been
 *   released, nor released twice: like free(), the library cannot tell a
 *   released handle from a live one, and either is undefined behaviour.
 *   A handle holds all of its state: nothing is global, so any number of
 *   handles may be used at once, each from one thread at a time.
 *   Bytes come in through functions the caller calls (feed) or through a
 *   read callback, and go out through a write callback. For whole buffers
 *   there are one-call forms (zovik_encode, zovik_decode, zovik_wave_read_all)
 *   whose results are allocated by the library and released with zovik_free.
 *   Every function that can fail returns a zovik status: ZOVIK_OK (0), or a
 *   negative ZOVIK_ERR_ value that zovik_strerror describes (zovik_check and
 *   zovik_decoder_result may also return ZOVIK_ENDS_EARLY, which is no
 *   failure).
 *   Each function below lists the failures it can give. Besides those, any
 *   function that returns a status may give ZOVIK_ERR_NO_MEMORY when an
 *   allocation fails, and ZOVIK_ERR_INTERNAL for a fault inside the library;
 *   no C++ exception ever leaves it. An encoder or decoder whose call ended
 *   so keeps giving that status. A handle whose call failed for any reason
 *   is still to be destroyed.
 *   A structure the caller hands in grows only at its end, and only with
 *   new functions that read the longer form: the functions of an earlier
 *   release go on reading just the fields that release had, so a program
 *   built against it works unchanged with a newer library.
 *   On failure the encoding, decoding and header functions clear what they
 *   would have given back: pointers are set to NULL, counts to 0, and
 *   zovik_info records and returned headers to all zeros, so that freeing
 *   or using them after a failure is harmless.
 *
 * Samples are unsigned 8-bit values, 128 being silence.
 *
 * Memory is fixed by the window size (a few blocks; the tuned encoder also
 * holds its look-ahead; each thread of zovik_encoder_set_threads and
 * zovik_decoder_set_threads a few batches of blocks), whatever the length of
 * the stream; only the one-call forms hold whole inputs and outputs.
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
#define ZOVIK_VERSION_MINOR 3
#define ZOVIK_VERSION_PATCH 0
#define ZOVIK_VERSION_STRING "4.3.0"
/* One number that grows with every release: major * 10000 + minor * 100 + patch. */
#define ZOVIK_VERSION_NUMBER (ZOVIK_VERSION_MAJOR * 10000 + ZOVIK_VERSION_MINOR * 100 + ZOVIK_VERSION_PATCH)

/* The version of the library actually linked, as "4.3.0". */
ZOVIK_API const char *zovik_version(void);

/* ---- Status codes ------------------------------------------------------ */

enum {
  ZOVIK_OK = 0,
  ZOVIK_ENDS_EARLY = 1,         /* zovik_check, zovik_decoder_result: the stream ends before its last
                                   declared block (no failure: it still decodes, the missing samples
                                   becoming silence) */
  ZOVIK_ERR_ARGUMENT = -1,      /* a null pointer, a window size outside 1..256, a rate outside 1..65535 */
  ZOVIK_ERR_NO_MEMORY = -2,     /* an allocation failed */
  ZOVIK_ERR_SHORT_HEADER = -3,  /* fewer than ZOVIK_HEADER_SIZE bytes where a .zk7 header was expected */
  ZOVIK_ERR_NOT_ZK7 = -4,       /* the header lacks the .zk7 signature */
  ZOVIK_ERR_BAD_WINDOW = -5,    /* the header's window size is 0 or above 256 */
  ZOVIK_ERR_BAD_WAVE = -6,      /* not a RIFF WAVE file (the other refusals of the WAVE reader follow below) */
  ZOVIK_ERR_READ = -7,          /* a read callback reported a failure */
  ZOVIK_ERR_WRITE = -8,         /* a write callback reported a failure */
  ZOVIK_ERR_FINISHED = -9,      /* the handle was finished already */
  ZOVIK_ERR_TOO_LONG = -10,     /* more than 4,294,967,295 samples for one stream */
  ZOVIK_ERR_INTERNAL = -19      /* an unexpected failure inside the library, not caused by the
                                   caller (since 4.2.0; a fault worth reporting) */
};

/* Why the WAVE reader refuses a stream, besides ZOVIK_ERR_BAD_WAVE and
 * ZOVIK_ERR_READ (since 4.2.0; before, all of them were ZOVIK_ERR_BAD_WAVE). */
enum {
  ZOVIK_ERR_WAVE_NO_FMT = -11,     /* the stream ends before any fmt chunk */
  ZOVIK_ERR_WAVE_DATA_FIRST = -12, /* the data chunk comes before the fmt chunk */
  ZOVIK_ERR_WAVE_NO_DATA = -13,    /* the stream ends behind the fmt chunk without a data chunk */
  ZOVIK_ERR_WAVE_CUT = -14,        /* the stream ends inside a chunk before the data */
  ZOVIK_ERR_WAVE_BAD_FMT = -15,    /* a fmt chunk too short for its format, or of 0 channels */
  ZOVIK_ERR_WAVE_ENCODING = -16,   /* neither PCM nor float samples (a compressed format, say) */
  ZOVIK_ERR_WAVE_PCM_SIZE = -17,   /* PCM samples outside 1 to 32 bits */
  ZOVIK_ERR_WAVE_FLOAT_SIZE = -18  /* float samples neither 32 nor 64 bits wide */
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

/* Reads what the first ZOVIK_HEADER_SIZE bytes of `bytes` declare (all
 * zeros on failure). Failures: ZOVIK_ERR_ARGUMENT (null `info`, or null
 * `bytes` with a size), _SHORT_HEADER, _NOT_ZK7, _BAD_WINDOW. */
ZOVIK_API int zovik_read_info(const unsigned char *bytes, size_t size, zovik_info *info);

/* Checks that a whole stream holds every block its header declares: ZOVIK_OK
 * when it does, ZOVIK_ERR_SHORT_HEADER/NOT_ZK7/BAD_WINDOW for a bad header,
 * and ZOVIK_ENDS_EARLY when the stream ends before its last declared block
 * (a shorter stream still decodes: the missing samples become silence).
 * When `blocks` is not null it receives the number of whole blocks the
 * stream holds (0 on failure). Failures: also ZOVIK_ERR_ARGUMENT (null `zk7`
 * with a size) and _NO_MEMORY. */
ZOVIK_API int zovik_check(const unsigned char *zk7, size_t size, uint64_t *blocks);

/* ---- Encoding ------------------------------------------------------------ */

typedef struct zovik_encoder zovik_encoder;

/* The header's length when the caller does not know it in advance. */
#define ZOVIK_UNKNOWN_LENGTH 0xFFFFFFFFu

/* An encoder for samples at `sample_rate` Hz (1..65535, as the header
 * stores it) in blocks of `window_size` (1..256; 256 uses the fast
 * transform), writing the stream through `write`; the header goes out at
 * once. The header declares `expected_samples` (or ZOVIK_UNKNOWN_LENGTH);
 * the decoder cuts its output there, so samples fed beyond it are coded but
 * never decoded. When fewer are fed, zovik_encoder_finish gives the header
 * that declares the number fed. Sets *error (when not null) and returns null
 * on failure: ZOVIK_ERR_ARGUMENT (null `write`, a rate or window size out of
 * range), _NO_MEMORY, _WRITE (the header could not be written). */
ZOVIK_API zovik_encoder *zovik_encoder_create(unsigned sample_rate, unsigned window_size, uint32_t expected_samples,
                                              zovik_write_fn write, void *user, int *error);

/* Encodes `count` more samples; any count, 0 included. Whole blocks go out as
 * they fill. Failures: ZOVIK_ERR_ARGUMENT (null encoder, or null `samples`
 * with a count), _FINISHED, _TOO_LONG (more than 4,294,967,295 samples in
 * all; nothing of this call is encoded), _WRITE (the write callback failed,
 * then and in every later call), _NO_MEMORY. */
ZOVIK_API int zovik_encoder_feed(zovik_encoder *encoder, const unsigned char *samples, size_t count);

/* Encodes the last, partial block (padded with silence), flushes the last
 * bits, and when `header` is not null fills it with the stream's final
 * header: write it over the first ZOVIK_HEADER_SIZE bytes of the output
 * when fewer samples than `expected_samples` were fed. On failure `header`
 * is set to all zeros, which no decoder takes for a header. Failures:
 * ZOVIK_ERR_ARGUMENT (null encoder), _FINISHED (a second finish; the first
 * one counts, successful or not), _WRITE, _NO_MEMORY. */
ZOVIK_API int zovik_encoder_finish(zovik_encoder *encoder, unsigned char header[ZOVIK_HEADER_SIZE]);

/* Releases the encoder, finished or not; null is fine. */
ZOVIK_API void zovik_encoder_destroy(zovik_encoder *encoder);

/* One call: encodes `count` samples into a new buffer (*zk7, *zk7_size),
 * released with zovik_free; NULL and 0 on failure. Failures:
 * ZOVIK_ERR_ARGUMENT (as zovik_encoder_create, or a null output pointer, or
 * null `samples` with a count), _TOO_LONG, _NO_MEMORY (the buffer too, when
 * it cannot grow: since 4.2.0; before, that was ZOVIK_ERR_WRITE). */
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

/* What the search counts as error (since 4.3.0): each coefficient's squared
 * error weighed by how audible it is, by a masking threshold from the
 * block's own spectrum (the default: less audible noise and more
 * intelligible speech at the same size, for a few tenths of a dB of SNR);
 * or every squared error alike, for the highest signal-to-noise ratio. */
#define ZOVIK_TUNE_PERCEPTUAL 0
#define ZOVIK_TUNE_SNR 1

typedef struct zovik_tuning {
  /* Squared 8-bit steps of error worth one bit: larger values give smaller
   * streams (0 to about 1000; about 4 gives the historical size on speech).
   * Any negative value means ZOVIK_LAMBDA_HISTORICAL_SIZE: lambda then
   * follows the size of a historical encoder that runs alongside. */
  double lambda;
  /* 1..256, or 0 to choose it from the first seconds of the input among a
   * few sizes (256, 224, 192, 160, 128, 96). With a fixed size and
   * ZOVIK_LAMBDA_HISTORICAL_SIZE the size aimed at is the historical
   * encoder's at that window size, otherwise at 256. */
  unsigned window_size;
  /* Since 4.3.0, read only by the _ex functions below: with lambda
   * ZOVIK_LAMBDA_HISTORICAL_SIZE, the bits per second to aim at instead of
   * the historical size (0: the historical size). An encoder fed in pieces
   * steers lambda in one pass with the memory above: on inputs longer than
   * about 10 seconds the stream comes within about 2% of the rate, less
   * closely where the sound fades out or ends in silence. zovik_encode_tuned_ex
   * and zovik_plan_bit_rate, which can read the input again, code it whole a
   * few times instead and find one lambda for all of it (since 4.3.0): within
   * about 1% on any input long enough to resolve it, and less error at the
   * size. */
  unsigned bit_rate;
  /* Since 4.3.0, read only by the _ex functions below: ZOVIK_TUNE_SNR, or
   * anything else for ZOVIK_TUNE_PERCEPTUAL. */
  int tune;
} zovik_tuning;

/* Like zovik_encoder_create, with the tuned encoder; feed, finish and
 * destroy it with the same functions. Unless both lambda and the window size
 * are fixed, its output begins only after the first 131,072 samples, over
 * which it chooses the window size, or at zovik_encoder_finish for a
 * shorter input, which it may code again to come nearer the size aimed
 * at; until then it holds those samples (and, for a shorter input, its
 * coded bytes: a few hundred kilobytes at most). A null `tuning` means
 * { ZOVIK_LAMBDA_HISTORICAL_SIZE, 0 }; a lambda that is not a finite
 * number, or a window size above 256, is ZOVIK_ERR_ARGUMENT. Other failures
 * as for zovik_encoder_create. */
ZOVIK_API zovik_encoder *zovik_encoder_create_tuned(unsigned sample_rate, const zovik_tuning *tuning,
                                                    uint32_t expected_samples, zovik_write_fn write, void *user,
                                                    int *error);

/* One call, as zovik_encode, with the tuned encoder; the same failures. */
ZOVIK_API int zovik_encode_tuned(const unsigned char *samples, size_t count, unsigned sample_rate,
                                 const zovik_tuning *tuning, unsigned char **zk7, size_t *zk7_size);

/* As the two above, reading the whole zovik_tuning, bit_rate and tune included
 * (since 4.3.0; the two above read lambda and window_size only). */
ZOVIK_API zovik_encoder *zovik_encoder_create_tuned_ex(unsigned sample_rate, const zovik_tuning *tuning,
                                                       uint32_t expected_samples, zovik_write_fn write, void *user,
                                                       int *error);
ZOVIK_API int zovik_encode_tuned_ex(const unsigned char *samples, size_t count, unsigned sample_rate,
                                    const zovik_tuning *tuning, unsigned char **zk7, size_t *zk7_size);

/* Feeds the whole input, from its first sample, to `encoder` with
 * zovik_encoder_feed (without finishing it), and returns ZOVIK_OK, or the
 * status that is to end the planning (since 4.3.0). */
typedef int (*zovik_replay_fn)(void *user, zovik_encoder *encoder);

/* A bit rate met in two passes, for an input that can be read more than
 * once (since 4.3.0): for a `tuning` with lambda ZOVIK_LAMBDA_HISTORICAL_SIZE
 * and a bit_rate above 0, codes the input a few times (usually four to
 * ten) through `replay`, counting only the bytes, and fills *planned with
 * the same tuning at one fixed lambda (and, when the window size was left
 * open, the window size chosen) whose whole stream, header included, comes
 * nearest bit_rate times the length read: within 1% unless the sound cannot
 * use the rate, or the input is too short to resolve it. Where no fixed
 * lambda comes as near as the lambda steered in one pass, *planned is the
 * tuning as given.
 * Feeding the same input to an encoder from zovik_encoder_create_tuned_ex
 * with *planned then writes that stream. Memory is
 * that of one encoder: no coding keeps the input. Failures: ZOVIK_ERR_ARGUMENT
 * (a null pointer, no bit_rate, a fixed lambda, or a rate or window size
 * zovik_encoder_create_tuned_ex refuses), or the status a coding or `replay`
 * failed with; *planned is then left as `tuning`. */
ZOVIK_API int zovik_plan_bit_rate(unsigned sample_rate, const zovik_tuning *tuning, zovik_replay_fn replay,
                                  void *user, zovik_tuning *planned);

/* The lambda of a quality level from 0 (smallest streams) to 10 (closest to
 * the input), fractions included: 4 x 2^(5 - quality), so that each level
 * halves lambda; on speech the historical size lies between 5 and 6. -1
 * for a level outside 0..10 or not a number (since 4.3.0). */
ZOVIK_API double zovik_quality_lambda(double quality);

/* ---- Decoding ------------------------------------------------------------ */

typedef struct zovik_decoder zovik_decoder;

/* A decoder that hands its samples to `write` as they are decoded. Sets
 * *error (when not null) and returns null on failure: ZOVIK_ERR_ARGUMENT
 * (null `write`), _NO_MEMORY. */
ZOVIK_API zovik_decoder *zovik_decoder_create(zovik_write_fn write, void *user, int *error);

/* Takes `count` more bytes of the stream, in pieces of any size. Samples come
 * out once the header has been read and enough of a block has arrived;
 * the first call that completes a bad header returns its error. The piece
 * is decoded where it lies: the decoder keeps only the bytes of blocks it
 * could not yet decode (a few kilobytes, by the window size), never a copy
 * of the piece (since 4.2.0). Failures: ZOVIK_ERR_ARGUMENT (null decoder,
 * or null `bytes` with a count), _FINISHED, _NOT_ZK7 and _BAD_WINDOW (the
 * header), _WRITE (the write callback failed), _NO_MEMORY; after one, every
 * later call gives it again. */
ZOVIK_API int zovik_decoder_feed(zovik_decoder *decoder, const unsigned char *bytes, size_t count);

/* Ends the stream: the blocks still held are decoded, a block that runs past
 * the end of the stream is dropped, and the output is cut or padded with
 * silence to the declared count. A stream shorter than its header gives
 * ZOVIK_ERR_SHORT_HEADER. Other failures: ZOVIK_ERR_ARGUMENT (null
 * decoder), _FINISHED (a second finish), a failure a feed gave, _WRITE,
 * _NO_MEMORY. */
ZOVIK_API int zovik_decoder_finish(zovik_decoder *decoder);

/* The header once read (ZOVIK_OK), or ZOVIK_ERR_SHORT_HEADER before (and
 * *info all zeros), as after a bad header; ZOVIK_ERR_ARGUMENT for a null
 * decoder or `info`. */
ZOVIK_API int zovik_decoder_info(const zovik_decoder *decoder, zovik_info *info);

/* After a successful zovik_decoder_finish: ZOVIK_OK when the stream held
 * every sample its header declares, ZOVIK_ENDS_EARLY when it ended before
 * its last declared block and the rest of the output was silence added.
 * When not null, `samples` receives the samples that came from the stream
 * (before any silence) and `blocks` the whole blocks it held; both are 0 on
 * failure. ZOVIK_ERR_ARGUMENT for a null decoder or one not yet finished
 * (or whose finish failed). The same answer as zovik_check, without
 * keeping the stream to check it again (since 4.2.0). */
ZOVIK_API int zovik_decoder_result(const zovik_decoder *decoder, uint64_t *samples, uint64_t *blocks);

/* Releases the decoder, finished or not; null is fine. */
ZOVIK_API void zovik_decoder_destroy(zovik_decoder *decoder);

/* Decodes the stream that `read` delivers to its end, through `write`:
 * the decoder's whole life in one call. When `info` is not null it receives
 * the header (all zeros on failure). Failures: ZOVIK_ERR_ARGUMENT (null
 * `read` or `write`), _READ (the read callback failed), and those of
 * zovik_decoder_feed and zovik_decoder_finish. */
ZOVIK_API int zovik_decode_stream(zovik_read_fn read, void *read_user, zovik_write_fn write, void *write_user,
                                  zovik_info *info);

/* One call: decodes a whole stream into a new buffer of info->samples
 * samples (*samples, *count), released with zovik_free; NULL and 0 on
 * failure. `info` may be null. The buffer grows with the samples as they
 * are decoded (doubling, never beyond the declared count), so memory is
 * taken for samples that exist, not for what a header claims: a bad
 * header is refused before any is taken, and a buffer that cannot grow
 * gives ZOVIK_ERR_NO_MEMORY. A stream that ends early is still padded with
 * silence to its declared count, as every decoder pads it, and that
 * silence is output held like the rest: an 18-byte header declaring
 * 4,294,967,295 samples gives 4 GiB of silence. A caller that would rather
 * not hold such output reads the header first (zovik_read_info), checks the
 * stream (zovik_check), or uses the push decoder, which holds no output.
 * Since 4.2.0; before, the whole declared count was allocated at once.
 * Failures: ZOVIK_ERR_ARGUMENT, _SHORT_HEADER, _NOT_ZK7, _BAD_WINDOW,
 * _NO_MEMORY. */
ZOVIK_API int zovik_decode(const unsigned char *zk7, size_t size, unsigned char **samples, size_t *count,
                           zovik_info *info);

/* ---- Threads (since 4.3.0) ----------------------------------------------- */

/* One stream coded on several threads: the transforms of different blocks
 * (and, when encoding, the writing of their tokens; when decoding, the
 * adding up of the coefficients) run on helper threads, while the parts
 * that follow the stream in order stay on the caller's (reading the tokens)
 * or take their turn (the quantiser's running sums). The bytes written are the same whatever the count, and the write
 * callback is still called only from the caller's thread, within its calls.
 * `threads` counts the caller's own: 1, the default, starts none; 0 means
 * one per processor up to 4 (beyond a few, the parts that stay in order set
 * the pace); more than ZOVIK_MAX_THREADS count as that many. Each thread
 * holds two jobs and its own work space (about 500 KB in all when
 * encoding, 330 KB when decoding), whatever the length of the stream.
 * Fewer helpers run when the system cannot start them all, and none in a
 * build without threads.
 * With helpers, the output of a feed may come out during a later call;
 * finish writes it all. May be called at any time before the handle is
 * finished; it first writes what is on its way, so _WRITE is possible.
 * The tuned encoder runs on one thread whatever is asked. Failures:
 * ZOVIK_ERR_ARGUMENT (null handle), _FINISHED, a failure an earlier call
 * gave, _WRITE, _NO_MEMORY (the handle then goes on as it was). */
#define ZOVIK_MAX_THREADS 16
ZOVIK_API int zovik_encoder_set_threads(zovik_encoder *encoder, unsigned threads);
ZOVIK_API int zovik_decoder_set_threads(zovik_decoder *decoder, unsigned threads);

/* ---- Converting samples (since 4.2.0) ------------------------------------ */

/* How the codec's 8-bit mono samples come from other audio, exactly as the
 * zovik command makes them (zovik encode on a WAVE file of these samples
 * codes what zovik_encode codes for the converted buffer). Every sample is
 * first a level: a byte for ZOVIK_SAMPLE_U8, else a signed 16-bit word (the
 * int16 itself; the top 16 bits of an int32, i.e. the value shifted right by
 * 16 rounding down; a float or double times 32768, rounded down and clipped
 * to -32768..32767, NaN being 0). The levels of a frame are averaged, their
 * sum divided by the channel count truncating toward zero. A byte average is
 * the sample; a word average w gives w / 256 + 128, again truncating toward
 * zero, so that -255..255 all give 128 (the historical programs' rule for
 * 16-bit and stereo files, which the plain (w >> 8) + 128 is not).
 * Frames are independent of each other: a stream may be converted in pieces
 * of whole frames. */

/* The forms of the caller's interleaved frames: arrays of these C types, in
 * the host's byte order. */
#define ZOVIK_SAMPLE_U8 1     /* uint8_t, 128 the midpoint */
#define ZOVIK_SAMPLE_S16 2    /* int16_t */
#define ZOVIK_SAMPLE_S32 3    /* int32_t, full scale at 2^31: 24-bit samples belong in its top 24 bits */
#define ZOVIK_SAMPLE_FLOAT 4  /* float, full scale at 1.0 */
#define ZOVIK_SAMPLE_DOUBLE 5 /* double, full scale at 1.0 */

/* One codec sample per frame: `frame_count` frames of `channels` (1 or
 * more) interleaved samples in `format` at `frames` give `frame_count`
 * samples at `samples`. ZOVIK_ERR_ARGUMENT for a null pointer with frames to
 * convert, 0 channels or an unknown format; nothing is written then. No
 * other failure: nothing is allocated. */
ZOVIK_API int zovik_convert(const void *frames, size_t frame_count, unsigned channels, int format,
                            unsigned char *samples);

/* The mono levels that zovik_convert reduces, before the reduction, for a
 * program that processes them (scales, resamples) first: each frame's
 * average level on the 16-bit scale (a byte average b as (b - 128) * 256)
 * divided by 32768, so -1.0 to 32767/32768; exact in a float. A level x is
 * then made a codec sample as zovik_convert makes the double x. Arguments
 * as for zovik_convert. */
ZOVIK_API int zovik_convert_levels(const void *frames, size_t frame_count, unsigned channels, int format,
                                   float *levels);

/* ---- Reading WAVE files -------------------------------------------------- */

/* RIFF WAVE files as the zovik command reads them, strictly in order, so a
 * pipe serves as well as a file: chunks of any kind before and after the
 * data (LIST, fact, ...) are skipped, a data length of 0 or 0xFFFFFFFF (left
 * by a writer that could not seek back) means "to the end of the stream",
 * and the samples may be PCM of 1 to 32 bits or 32- and 64-bit float, plain
 * or in the extensible format, in any number of channels. Reading stops at
 * the end of the data chunk. Since 4.2.0; before, the reader took only what
 * the zovik402 program takes and read on behind the data chunk as that
 * program does (which zovik402 e codes as samples). Samples of 1 to 8 bits
 * are read as whole bytes, 9 to 16 as whole words, wider integers by their
 * top 16 bits, all reduced as zovik_convert reduces them. */

typedef struct zovik_wave_info {
  unsigned sample_rate;     /* as the fmt chunk says, 0 included */
  unsigned channels;
  unsigned bits_per_sample; /* as the fmt chunk says */
  uint32_t samples;         /* frames the data chunk declares, or ZOVIK_UNKNOWN_LENGTH when read to the end */
} zovik_wave_info;

/* The 44 bytes of a canonical WAVE header. */
#define ZOVIK_WAVE_HEADER_SIZE 44

typedef struct zovik_wave_reader zovik_wave_reader;

/* Reads the header through `read` up to the first sample frame, and not a
 * byte further. `seek` is not used (since 4.2.0) and may be null. On failure
 * returns null, sets *error (when not null) to the refusal and *info (when
 * not null) to zeros, except for ZOVIK_ERR_WAVE_PCM_SIZE and
 * ZOVIK_ERR_WAVE_FLOAT_SIZE, where *info gives the rate, channels and bits
 * of the fmt chunk refused (its samples 0). ZOVIK_ERR_WAVE_ENCODING tells a
 * WAVE file for another reader; the bytes read so far are what the read
 * callback delivered. Failures: ZOVIK_ERR_ARGUMENT (null `read`),
 * _BAD_WAVE, the ZOVIK_ERR_WAVE_ refusals, _READ (the read callback failed,
 * skipping a chunk included), _NO_MEMORY. */
ZOVIK_API zovik_wave_reader *zovik_wave_open(zovik_read_fn read, zovik_seek_fn seek, void *user,
                                             zovik_wave_info *info, int *error);

/* Up to `capacity` codec samples (8-bit mono, one per frame) into
 * `samples`; *got receives how many: 0 at the end of the data chunk or of
 * the stream, when a frame cut short there is dropped. A read callback that
 * fails ends the data: the call that finds nothing more returns
 * ZOVIK_ERR_READ. On any failure *got is 0. Failures: ZOVIK_ERR_ARGUMENT
 * (null reader or `got`, or null `samples` with a capacity), _READ,
 * _NO_MEMORY. */
ZOVIK_API int zovik_wave_read(zovik_wave_reader *reader, unsigned char *samples, size_t capacity, size_t *got);

/* The form zovik_wave_read_frames gives the frames in (since 4.2.0):
 * ZOVIK_SAMPLE_U8 for 1 to 8 bits, ZOVIK_SAMPLE_S16 for 9 to 16,
 * ZOVIK_SAMPLE_S32 for 17 to 32 (24-bit samples in the top bits),
 * ZOVIK_SAMPLE_FLOAT and ZOVIK_SAMPLE_DOUBLE for float; 0 for null. */
ZOVIK_API int zovik_wave_sample_format(const zovik_wave_reader *reader);

/* Up to `capacity` whole frames, their samples interleaved, into `frames`
 * (room for capacity * channels samples of zovik_wave_sample_format's
 * type), as the file holds them, for zovik_convert or zovik_convert_levels;
 * *got receives how many, as for zovik_wave_read (since 4.2.0), with the
 * same failures. */
ZOVIK_API int zovik_wave_read_frames(zovik_wave_reader *reader, void *frames, size_t capacity, size_t *got);

/* Releases the reader; null is fine. */
ZOVIK_API void zovik_wave_close(zovik_wave_reader *reader);

/* One call: the codec samples of a whole WAVE file in memory, in a new
 * buffer (*samples, *count) released with zovik_free; when the data length
 * was left unknown, info->samples is the count read. On failure *samples is
 * null, *count 0 and *info (when not null) as zovik_wave_open leaves it.
 * Failures: ZOVIK_ERR_ARGUMENT (a null output pointer, or null `wave` with
 * a size), and those of zovik_wave_open and zovik_wave_read. */
ZOVIK_API int zovik_wave_read_all(const unsigned char *wave, size_t size, unsigned char **samples, size_t *count,
                                  zovik_wave_info *info);

/* The canonical 44-byte header of an 8-bit mono PCM WAVE file of `samples`
 * samples at `sample_rate` Hz, as zovik402 d and zovik decode write it in
 * front of the decoded samples (since 4.2.0). Every rate a .zk7 header can
 * hold is taken, 0 included: a decoded file says what its stream says.
 * ZOVIK_ERR_ARGUMENT for a null `header`, no other failure. */
ZOVIK_API int zovik_wave_header(unsigned sample_rate, uint32_t samples,
                                unsigned char header[ZOVIK_WAVE_HEADER_SIZE]);

#ifdef __cplusplus
}
#endif

#endif /* ZOVIK_H */
