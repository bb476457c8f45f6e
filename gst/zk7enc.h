/*
 * Declares the GStreamer element type GstZk7Enc, final and derived from GstElement.
 */
#ifndef ZOVIK_GST_ZK7ENC_H
#define ZOVIK_GST_ZK7ENC_H

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_ZK7_ENC (gst_zk7_enc_get_type())
G_DECLARE_FINAL_TYPE(GstZk7Enc, gst_zk7_enc, GST, ZK7_ENC, GstElement)

G_END_DECLS

#endif
