/* Seeks through a .zk7 file with GStreamer to random samples and checks
 * that each lands on the sample asked for, with its timestamp and a
 * discontinuity flag, and that the samples from there equal the decoded
 * file's (a WAVE file written by zovik402 d).
 *
 *   zk7_seek_check FILE.zk7 DECODED.wav SEEKS SEED
 *
 * Exits 0 when every seek lands, 1 with a message on the first that does
 * not. */
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zovik.h>

typedef struct {
  unsigned char *samples;
  size_t count;
  unsigned rate;
} decoded_file;

static int fail(const char *what) {
  fprintf(stderr, "zk7_seek_check: %s\n", what);
  return 1;
}

static int read_decoded(const char *path, decoded_file *file) {
  gchar *bytes = NULL;
  gsize size = 0;
  if (!g_file_get_contents(path, &bytes, &size, NULL)) return fail("cannot read the decoded file");
  zovik_wave_info info;
  const int status = zovik_wave_read_all((const unsigned char *)bytes, size, &file->samples, &file->count, &info);
  g_free(bytes);
  if (status != ZOVIK_OK) return fail("the decoded file is no WAVE file");
  file->rate = info.sample_rate;
  return 0;
}

/* One seek and the first buffer after it, compared with the file. */
static int check_seek(GstElement *pipeline, GstAppSink *sink, const decoded_file *file, guint64 target) {
  const GstClockTime time = gst_util_uint64_scale_int(target, GST_SECOND, (gint)file->rate);
  if (!gst_element_seek_simple(pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE, time))
    return fail("a seek was refused");
  GstSample *sample = gst_app_sink_try_pull_preroll(sink, 10 * GST_SECOND);
  if (sample == NULL) return fail("no buffer after a seek");
  GstBuffer *buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  int outcome = 0;
  char message[200];
  if (GST_BUFFER_OFFSET(buffer) != target || GST_BUFFER_PTS(buffer) != time) {
    snprintf(message, sizeof message, "a seek to sample %" G_GUINT64_FORMAT " gave offset %" G_GUINT64_FORMAT
             " at %" GST_TIME_FORMAT, target, GST_BUFFER_OFFSET(buffer), GST_TIME_ARGS(GST_BUFFER_PTS(buffer)));
    outcome = fail(message);
  } else if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT)) {
    outcome = fail("the first buffer after a seek lacks the discontinuity flag");
  } else if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    outcome = fail("cannot map a buffer");
  } else {
    if (map.size == 0 || map.size > file->count - target ||
        memcmp(map.data, file->samples + target, map.size) != 0) {
      snprintf(message, sizeof message, "the samples after sample %" G_GUINT64_FORMAT " differ", target);
      outcome = fail(message);
    }
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return outcome;
}

static int check_duration(GstElement *pipeline, const decoded_file *file) {
  gint64 duration = -1;
  if (!gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) ||
      duration != (gint64)gst_util_uint64_scale_int(file->count, GST_SECOND, (gint)file->rate))
    return fail("the duration is not the decoded file's");
  return 0;
}

int main(int argc, char **argv) {
  gst_init(&argc, &argv);
  if (argc != 5) return fail("usage: zk7_seek_check FILE.zk7 DECODED.wav SEEKS SEED");
  decoded_file file;
  if (read_decoded(argv[2], &file) != 0) return 1;
  if (file.count == 0) return fail("the decoded file is empty");
  const long seeks = strtol(argv[3], NULL, 10);
  GRand *random = g_rand_new_with_seed((guint32)strtoul(argv[4], NULL, 10));

  gchar *location = g_strescape(argv[1], NULL);
  gchar *description = g_strdup_printf("filesrc location=\"%s\" ! decodebin ! appsink name=sink sync=false", location);
  GstElement *pipeline = gst_parse_launch(description, NULL);
  g_free(description);
  g_free(location);
  if (pipeline == NULL) return fail("cannot build the pipeline");
  GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");

  int outcome = 0;
  if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(pipeline, NULL, NULL, 10 * GST_SECOND) != GST_STATE_CHANGE_SUCCESS)
    outcome = fail("the pipeline does not preroll");
  if (outcome == 0) outcome = check_duration(pipeline, &file);
  /* The last sample is always among the targets: the end is where an
   * off-by-one shows. */
  for (long i = 0; i < seeks && outcome == 0; ++i) {
    const guint64 target = i == 0 ? file.count - 1 : (guint64)g_rand_int_range(random, 0, (gint32)file.count);
    outcome = check_seek(pipeline, GST_APP_SINK(sink), &file, target);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  g_rand_free(random);
  zovik_free(file.samples);
  if (outcome == 0) printf("%ld seeks landed on their samples\n", seeks);
  return outcome;
}
