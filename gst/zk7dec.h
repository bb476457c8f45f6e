/*
 * Declares the GStreamer element type GstZk7Dec, final and derived from GstElement.
 */
#ifndef ZOVIK_GST_ZK7DEC_H
#define ZOVIK_GST_ZK7DEC_H

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_ZK7_DEC (gst_zk7_dec_get_type())
G_DECLARE_FINAL_TYPE(GstZk7Dec, gst_zk7_dec, GST, ZK7_DEC, GstElement)

G_END_DECLS

#endif
