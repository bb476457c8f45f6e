"""Builds zovik._native, the cffi binding over zovik.h, in API mode.

The declarations below name what the package uses; their types and values
come from zovik.h itself when the extension is compiled (a declaration that
disagrees with the header fails to compile), so nothing here restates the
library. Where the header and the library are found:

* ZOVIK_INCLUDE_DIR and ZOVIK_LIBRARY_DIR, when set (a build tree: lib/ and
  build/lib/);
* otherwise pkg-config's zovik.pc (an installed libzovik-dev).

Run directly, it compiles the extension into the folder given, which must
hold the package's sources as zovik/:  python3 zovik_build.py OUTDIR
"""
import os
import shlex
import subprocess
import sys

from cffi import FFI

DECLARATIONS = """
#define ZOVIK_HEADER_SIZE ...
#define ZOVIK_MAX_WINDOW ...
#define ZOVIK_DEFAULT_WINDOW ...
#define ZOVIK_UNKNOWN_LENGTH ...
#define ZOVIK_SAMPLE_U8 ...
#define ZOVIK_SAMPLE_S16 ...
#define ZOVIK_SAMPLE_S32 ...
#define ZOVIK_SAMPLE_FLOAT ...
#define ZOVIK_SAMPLE_DOUBLE ...
static const double ZOVIK_LAMBDA_HISTORICAL_SIZE;
#define ZOVIK_TUNE_PERCEPTUAL ...
#define ZOVIK_TUNE_SNR ...
static const int ZOVIK_OK;
static const int ZOVIK_ENDS_EARLY;
static const int ZOVIK_ERR_ARGUMENT;
static const int ZOVIK_ERR_NO_MEMORY;
static const int ZOVIK_ERR_SHORT_HEADER;
static const int ZOVIK_ERR_NOT_ZK7;
static const int ZOVIK_ERR_BAD_WINDOW;

typedef struct zovik_info {
  unsigned sample_rate;
  uint32_t samples;
  unsigned window_size;
  ...;
} zovik_info;

typedef struct zovik_tuning {
  double lambda;
  unsigned window_size;
  unsigned bit_rate;
  int tune;
  ...;
} zovik_tuning;

typedef int (*zovik_write_fn)(void *user, const unsigned char *bytes, size_t count);
typedef struct zovik_encoder zovik_encoder;
typedef struct zovik_decoder zovik_decoder;

const char *zovik_version(void);
const char *zovik_strerror(int status);
void zovik_free(void *memory);

int zovik_read_info(const unsigned char *bytes, size_t size, zovik_info *info);
int zovik_check(const unsigned char *zk7, size_t size, uint64_t *blocks);

zovik_encoder *zovik_encoder_create(unsigned sample_rate, unsigned window_size, uint32_t expected_samples,
                                    zovik_write_fn write, void *user, int *error);
zovik_encoder *zovik_encoder_create_tuned(unsigned sample_rate, const zovik_tuning *tuning,
                                          uint32_t expected_samples, zovik_write_fn write, void *user, int *error);
int zovik_encoder_feed(zovik_encoder *encoder, const unsigned char *samples, size_t count);
int zovik_encoder_finish(zovik_encoder *encoder, unsigned char header[]);
void zovik_encoder_destroy(zovik_encoder *encoder);
int zovik_encode(const unsigned char *samples, size_t count, unsigned sample_rate, unsigned window_size,
                 unsigned char **zk7, size_t *zk7_size);
int zovik_encode_tuned(const unsigned char *samples, size_t count, unsigned sample_rate,
                       const zovik_tuning *tuning, unsigned char **zk7, size_t *zk7_size);
zovik_encoder *zovik_encoder_create_tuned_ex(unsigned sample_rate, const zovik_tuning *tuning,
                                             uint32_t expected_samples, zovik_write_fn write, void *user, int *error);
int zovik_encode_tuned_ex(const unsigned char *samples, size_t count, unsigned sample_rate,
                          const zovik_tuning *tuning, unsigned char **zk7, size_t *zk7_size);
double zovik_quality_lambda(double quality);

zovik_decoder *zovik_decoder_create(zovik_write_fn write, void *user, int *error);
int zovik_decoder_feed(zovik_decoder *decoder, const unsigned char *bytes, size_t count);
int zovik_decoder_finish(zovik_decoder *decoder);
int zovik_decoder_info(const zovik_decoder *decoder, zovik_info *info);
void zovik_decoder_destroy(zovik_decoder *decoder);
int zovik_decode(const unsigned char *zk7, size_t size, unsigned char **samples, size_t *count,
                 zovik_info *info);

int zovik_convert(const void *frames, size_t frame_count, unsigned channels, int format, unsigned char *samples);

/* The binding's own sink for streamed output (see SINK below). */
typedef struct zovik_py_sink {
  unsigned char *bytes;
  size_t size;
  ...;
} zovik_py_sink;
int zovik_py_sink_write(void *user, const unsigned char *bytes, size_t count);
void zovik_py_sink_clear(zovik_py_sink *sink);
void zovik_py_sink_release(zovik_py_sink *sink);
"""

# Streamed output (decoded samples, coded bytes) is gathered in C between two
# calls from Python, so that a feed runs without the interpreter: no Python
# callback per block, no GIL taken back in the middle of the library's work.
SINK = """
#include <stdlib.h>
#include <string.h>
#include "zovik.h"

typedef struct zovik_py_sink {
  unsigned char *bytes;
  size_t size;
  size_t capacity;
} zovik_py_sink;

static int zovik_py_sink_write(void *user, const unsigned char *bytes, size_t count) {
  zovik_py_sink *sink = (zovik_py_sink *)user;
  if (count > sink->capacity - sink->size) {
    size_t capacity = sink->capacity ? sink->capacity : 4096;
    while (capacity - sink->size < count) {
      if (capacity > ((size_t)-1) / 2) return 1;
      capacity *= 2;
    }
    unsigned char *grown = (unsigned char *)realloc(sink->bytes, capacity);
    if (!grown) return 1;
    sink->bytes = grown;
    sink->capacity = capacity;
  }
  if (count > 0) memcpy(sink->bytes + sink->size, bytes, count);
  sink->size += count;
  return 0;
}

static void zovik_py_sink_clear(zovik_py_sink *sink) { sink->size = 0; }

static void zovik_py_sink_release(zovik_py_sink *sink) {
  free(sink->bytes);
  sink->bytes = NULL;
  sink->size = sink->capacity = 0;
}
"""


def _pkg_config(*arguments):
    try:
        found = subprocess.run(["pkg-config", *arguments, "zovik"], check=True, capture_output=True, text=True)
    except (OSError, subprocess.CalledProcessError) as error:
        raise RuntimeError(
            "libzovik not found: install libzovik-dev (pkg-config zovik) or set "
            "ZOVIK_INCLUDE_DIR and ZOVIK_LIBRARY_DIR to a build tree"
        ) from error
    return shlex.split(found.stdout)


def _library_flags():
    include_dir = os.environ.get("ZOVIK_INCLUDE_DIR")
    library_dir = os.environ.get("ZOVIK_LIBRARY_DIR")
    if include_dir and library_dir:
        return {"include_dirs": [include_dir], "library_dirs": [library_dir], "libraries": ["zovik"]}
    flags = {"include_dirs": [], "library_dirs": [], "libraries": []}
    for flag in _pkg_config("--cflags-only-I"):
        flags["include_dirs"].append(flag[2:])
    for flag in _pkg_config("--libs"):
        if flag.startswith("-L"):
            flags["library_dirs"].append(flag[2:])
        elif flag.startswith("-l"):
            flags["libraries"].append(flag[2:])
    return flags


ffibuilder = FFI()
ffibuilder.cdef(DECLARATIONS)
ffibuilder.set_source("zovik._native", SINK, **_library_flags())

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: zovik_build.py OUTDIR")
    ffibuilder.compile(tmpdir=sys.argv[1], verbose=False)
