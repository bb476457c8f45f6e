/* The name an element's messages give the stream it reads. */
#ifndef ZOVIK_GST_SOURCE_NAME_H
#define ZOVIK_GST_SOURCE_NAME_H

#include <gst/gst.h>

/* The file (or URI) upstream of `sinkpad` reads, as a newly allocated
 * string; "the stream" when upstream cannot tell. */
gchar *zk7_source_name(GstPad *sinkpad);

#endif
