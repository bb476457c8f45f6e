#include "source_name.h"

gchar *zk7_source_name(GstPad *sinkpad) {
  GstQuery *query = gst_query_new_uri();
  gchar *name = NULL;
  if (gst_pad_peer_query(sinkpad, query)) {
    gchar *uri = NULL;
    gst_query_parse_uri(query, &uri);
    if (uri != NULL) {
      /* A local file reads best as its path; other URIs as themselves. */
      name = g_filename_from_uri(uri, NULL, NULL);
      if (name == NULL) name = g_strdup(uri);
      g_free(uri);
    }
  }
  gst_query_unref(query);
  return name != NULL ? name : g_strdup("the stream");
}
