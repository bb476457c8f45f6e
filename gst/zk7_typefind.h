/*
 * Declares the call that registers the .zk7 typefinder with a plug-in.
 */
#ifndef ZOVIK_GST_TYPEFIND_H
#define ZOVIK_GST_TYPEFIND_H

#include <gst/gst.h>

gboolean zk7_typefind_register(GstPlugin *plugin);

#endif
