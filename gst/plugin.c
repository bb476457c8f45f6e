/* The ZOVIK plug-in: the typefinder, the decoder and the encoder. */
#include <gst/gst.h>

#include "zk7_typefind.h"
#include "zk7dec.h"
#include "zk7enc.h"

/* The chain stops at the first registration that fails and returns its FALSE, so the plug-in loads
   only when the typefinder and both elements are registered. */
static gboolean plugin_init(GstPlugin *plugin) {
  return zk7_typefind_register(plugin) &&
         gst_element_register(plugin, "zk7dec", GST_RANK_PRIMARY, GST_TYPE_ZK7_DEC) &&
         gst_element_register(plugin, "zk7enc", GST_RANK_SECONDARY, GST_TYPE_ZK7_ENC);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, zovik, "ZOVIK .zk7 audio: typefinder, decoder and encoder",
                  plugin_init, VERSION, "MIT/X11", GST_PACKAGE_NAME, GST_PACKAGE_ORIGIN)
