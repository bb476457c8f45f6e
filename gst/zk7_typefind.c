/* Names a .zk7 stream by its header: the signature and a window size the
 * format allows, which the library's header reader checks. Nothing else is
 * claimed, so WAVE, FLAC, Ogg, MP3 or AIFF never read as .zk7. */
#include "zk7_typefind.h"

#include <zovik.h>

static void zk7_typefind(GstTypeFind *find, gpointer user_data) {
  const guint8 *bytes = gst_type_find_peek(find, 0, ZOVIK_HEADER_SIZE);
  zovik_info info;
  if (bytes == NULL || zovik_read_info(bytes, ZOVIK_HEADER_SIZE, &info) != ZOVIK_OK) return;
  GstCaps *caps = gst_caps_new_simple("audio/x-zk7", "rate", G_TYPE_INT, (gint)info.sample_rate, "channels",
                                      G_TYPE_INT, 1, "window-size", G_TYPE_INT, (gint)info.window_size, NULL);
  gst_type_find_suggest(find, GST_TYPE_FIND_MAXIMUM, caps);
  gst_caps_unref(caps);
}

gboolean zk7_typefind_register(GstPlugin *plugin) {
  GstCaps *caps = gst_caps_new_empty_simple("audio/x-zk7");
  const gboolean done = gst_type_find_register(plugin, "audio/x-zk7", GST_RANK_PRIMARY, zk7_typefind, "zk7", caps,
                                               NULL, NULL);
  gst_caps_unref(caps);
  return done;
}
