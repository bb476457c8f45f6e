/* zk7dec: .zk7 streams to 8-bit mono audio/x-raw through the library's push
 * decoder, with the exact samples zovik402 d writes.
 *
 * The format has no index and each block's bits follow the previous ones',
 * so a seek asks upstream for the stream again from its first byte and
 * decodes up to the sample sought, dropping what comes before it: exact to
 * the sample, and fast, since decoding runs far quicker than playing. */
#include "zk7dec.h"

#include <string.h>
#include <zovik.h>

#include "source_name.h"

GST_DEBUG_CATEGORY_STATIC(zk7dec_debug);
#define GST_CAT_DEFAULT zk7dec_debug

/* Samples gathered before a buffer goes downstream: about a fifth of a
 * second at 22,050 Hz, short enough for a seek to show at once. */
#define SAMPLES_PER_BUFFER 4096
/* Larger than any sample index, so the comparisons and MIN in take_samples need no special case
   for an open end. */
#define NO_STOP G_MAXUINT64

struct _GstZk7Dec {
  GstElement parent;
  GstPad *sinkpad;
  GstPad *srcpad;

  zovik_decoder *decoder;
  /* Set by announce once info holds the header. Until then seeks are refused and queries go to the
     default handler. It outlives a flush, as does caps_sent. */
  gboolean have_info;
  zovik_info info;
  gboolean caps_sent;

  guint64 next_sample;  /* the index of the next sample the decoder writes */
  guint64 first_wanted; /* the segment's start: earlier samples are dropped */
  guint64 end_wanted;   /* the segment's stop, or NO_STOP */
  guint8 pending[SAMPLES_PER_BUFFER];
  gsize pending_count;
  /* The index in the whole stream of pending[0], set when a sample enters the empty buffer;
     timestamps and offsets come from it. */
  guint64 pending_first;
  GstFlowReturn flow;     /* the outcome of the last push */
  gboolean reached_stop;  /* the write callback ended decoding at the segment's stop */
  /* Set by restart and cleared by send_segment, so one segment event goes out after each restart. */
  gboolean need_segment;
  gboolean discont;
  /* The sequence number of the seek behind the current segment, or 0 when no seek asked for it. */
  guint32 segment_seqnum;

  /* A seek waiting for the flush it asked upstream for (object lock). */
  gboolean seek_pending;
  /* Both bounds are in samples; restart copies them to first_wanted and end_wanted. */
  guint64 seek_first;
  guint64 seek_end;
  guint32 seek_seqnum;
};

G_DEFINE_TYPE(GstZk7Dec, gst_zk7_dec, GST_TYPE_ELEMENT)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-zk7"));
static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) U8, rate = (int) [ 1, 65535 ], channels = (int) 1, "
                    "layout = (string) interleaved"));

/* Rounds down: at 22,050 Hz sample 1 starts at 45351 ns. The rate must not be 0, as it is the
   divisor; send_caps and the query handler check that first. */
static GstClockTime sample_time(const GstZk7Dec *self, guint64 sample) {
  return gst_util_uint64_scale_int(sample, GST_SECOND, (gint)self->info.sample_rate);
}

/* The first sample at or after `time`, so that a time computed from a
 * sample's index (rounded down) leads back to that sample. */
static guint64 time_sample(const GstZk7Dec *self, GstClockTime time) {
  /* At 22,050 Hz, 45351 ns is 0.99999 of a sample. Rounding up gives sample 1 again, where
     rounding down would give 0. */
  return gst_util_uint64_scale_int_ceil(time, (gint)self->info.sample_rate, GST_SECOND);
}

/* Posting the message does not stop the data flow, so callers must also return an error
   themselves. */
static void post_stream_error(GstZk7Dec *self, const gchar *what, int status) {
  gchar *name = zk7_source_name(self->sinkpad);
  GST_ELEMENT_ERROR(self, STREAM, DECODE, ("%s %s (%s)", name, what, zovik_strerror(status)),
                    ("libzovik status %d", status));
  g_free(name);
}

/* Succeeds once per run. If downstream refuses the caps, caps_sent stays FALSE and the next call
   tries again. */
static gboolean send_caps(GstZk7Dec *self) {
  if (self->caps_sent) return TRUE;
  /* A rate of 0 would be the divisor in sample_time, and the source pad's template starts at 1 Hz. */
  if (self->info.sample_rate == 0) {
    gchar *name = zk7_source_name(self->sinkpad);
    GST_ELEMENT_ERROR(self, STREAM, DECODE, ("%s declares a sample rate of 0 Hz, which cannot be played", name),
                      (NULL));
    g_free(name);
    return FALSE;
  }
  GstCaps *caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "U8", "rate", G_TYPE_INT,
                                      (gint)self->info.sample_rate, "channels", G_TYPE_INT, 1, "layout",
                                      G_TYPE_STRING, "interleaved", NULL);
  self->caps_sent = gst_pad_push_event(self->srcpad, gst_event_new_caps(caps));
  gst_caps_unref(caps);
  return self->caps_sent;
}

/* Must follow send_caps, which rules out a rate of 0 and puts the caps ahead of the segment, the
   order GStreamer expects. */
static void send_segment(GstZk7Dec *self) {
  if (!self->need_segment) return;
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  segment.start = sample_time(self, self->first_wanted);
  /* Stream time equals the position in the file, so a player shows the sought place although
     running time starts again from 0. */
  segment.time = segment.start;
  segment.position = segment.start;
  if (self->end_wanted != NO_STOP) segment.stop = sample_time(self, self->end_wanted);
  segment.duration = sample_time(self, self->info.samples);
  GstEvent *event = gst_event_new_segment(&segment);
  if (self->segment_seqnum != 0) gst_event_set_seqnum(event, self->segment_seqnum);
  gst_pad_push_event(self->srcpad, event);
  self->need_segment = FALSE;
}

/* Caps and segment, once the header is known, before any buffer or EOS. */
static gboolean announce(GstZk7Dec *self) {
  if (!self->have_info) {
    if (zovik_decoder_info(self->decoder, &self->info) != ZOVIK_OK) return FALSE;
    self->have_info = TRUE;
  }
  if (!send_caps(self)) return FALSE;
  send_segment(self);
  return TRUE;
}

/* Sends the gathered samples as one buffer and keeps the result in flow. With nothing gathered it
   returns the previous result, so an earlier refusal still reaches the caller. */
static GstFlowReturn push_pending(GstZk7Dec *self) {
  if (self->pending_count == 0) return self->flow;
  if (!announce(self)) return self->flow = GST_FLOW_NOT_NEGOTIATED;
  /* The buffer gets its own copy, because pending is filled again while downstream may still hold
     the buffer. */
  GstBuffer *buffer = gst_buffer_new_memdup(self->pending, self->pending_count);
  const guint64 end = self->pending_first + self->pending_count;
  GST_BUFFER_PTS(buffer) = sample_time(self, self->pending_first);
  /* A difference of two rounded times, so each buffer ends exactly where the next begins. At
     22,050 Hz samples 1, 2 and 3 start at 45351, 90702 and 136054 ns: the first lasts 45351 ns,
     the second 45352. */
  GST_BUFFER_DURATION(buffer) = sample_time(self, end) - GST_BUFFER_PTS(buffer);
  GST_BUFFER_OFFSET(buffer) = self->pending_first;
  GST_BUFFER_OFFSET_END(buffer) = end;
  if (self->discont) {
    GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    self->discont = FALSE;
  }
  /* Cleared whatever the push returns, so refused samples are not sent a second time. */
  self->pending_count = 0;
  return self->flow = gst_pad_push(self->srcpad, buffer);
}

/* The decoder's write callback: keeps the samples inside the segment and
 * stops the decoder (by failing the write) at the segment's stop or when
 * downstream takes no more. */
static int take_samples(void *user, const unsigned char *samples, size_t count) {
  GstZk7Dec *self = user;
  while (count > 0) {
    /* Checked on each round, so a piece that crosses the stop is kept up to it and only the rest
       is refused. */
    if (self->next_sample >= self->end_wanted) {
      self->reached_stop = TRUE;
      return -1;
    }
    size_t taken;
    if (self->next_sample < self->first_wanted) {
      /* Skips without storing. With first_wanted 5000, next_sample 4096 and count 2000, this round
         drops 904 samples and the next keeps 1096. */
      taken = (size_t)MIN((guint64)count, self->first_wanted - self->next_sample);
    } else {
      if (self->pending_count == 0) self->pending_first = self->next_sample;
      /* Limited by the room left and then by the distance to the stop, which the check above keeps
         from being 0. With 4000 pending and 300 arriving, 96 fill the buffer, it is pushed, and
         204 start the next. */
      taken = MIN(count, SAMPLES_PER_BUFFER - self->pending_count);
      taken = (size_t)MIN((guint64)taken, self->end_wanted - self->next_sample);
      memcpy(self->pending + self->pending_count, samples, taken);
      self->pending_count += taken;
      /* When the push fails, flow keeps the reason, and the chain function returns it once the
         decoder reports the failed write. */
      if (self->pending_count == SAMPLES_PER_BUFFER && push_pending(self) != GST_FLOW_OK) return -1;
    }
    samples += taken;
    count -= taken;
    /* Dropped samples count too, so this stays an index into the whole stream. */
    self->next_sample += taken;
  }
  return 0;
}

/* Back to the stream's first byte, at the sought segment when a seek asked
 * for this restart. */
static gboolean restart(GstZk7Dec *self) {
  zovik_decoder_destroy(self->decoder);
  /* A new decoder expects the header first, which matches a stream that begins again at its first
     byte. */
  self->decoder = zovik_decoder_create(take_samples, self, NULL);
  self->next_sample = 0;
  /* Samples gathered before the flush belong to the old position and are dropped. */
  self->pending_count = 0;
  self->flow = GST_FLOW_OK;
  self->reached_stop = FALSE;
  self->need_segment = TRUE;
  self->discont = TRUE;
  /* handle_seek writes these fields from whichever thread sends the seek. Clearing seek_pending
     makes the target count for one restart only. */
  GST_OBJECT_LOCK(self);
  if (self->seek_pending) {
    self->first_wanted = self->seek_first;
    self->end_wanted = self->seek_end;
    self->segment_seqnum = self->seek_seqnum;
    self->seek_pending = FALSE;
  } else {
    /* A start or a flush without a seek of ours plays the whole stream. */
    self->first_wanted = 0;
    self->end_wanted = NO_STOP;
    self->segment_seqnum = 0;
  }
  GST_OBJECT_UNLOCK(self);
  /* On NULL the state change fails; after a flush, the next buffer posts the error instead. */
  return self->decoder != NULL;
}

/* Feeds one buffer of .zk7 bytes. The samples come back through take_samples during the feed call,
   which may already push full buffers downstream; the decoder's status then becomes the flow
   return. The function owns the input buffer and releases it on each path. */
static GstFlowReturn gst_zk7_dec_chain(GstPad *pad, GstObject *parent, GstBuffer *buffer) {
  GstZk7Dec *self = GST_ZK7_DEC(parent);
  if (self->decoder == NULL) {
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("out of memory for the .zk7 decoder"), (NULL));
    return GST_FLOW_ERROR;
  }
  /* Input that still arrives after the segment's stop is dropped until a flush restarts the
     decoder. */
  if (self->reached_stop) {
    gst_buffer_unref(buffer);
    return GST_FLOW_EOS;
  }
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    gst_buffer_unref(buffer);
    return GST_FLOW_ERROR;
  }
  const int status = zovik_decoder_feed(self->decoder, map.data, map.size);
  gst_buffer_unmap(buffer, &map);
  gst_buffer_unref(buffer);

  /* A failed write comes from take_samples for one of two reasons, and reached_stop tells them
     apart. Without it, a push failed and flow says why. */
  if (status == ZOVIK_ERR_WRITE) {
    if (!self->reached_stop) return self->flow;
    /* The segment's stop: upstream ends the stream on EOS. */
    const GstFlowReturn pushed = push_pending(self);
    /* A failed last push takes precedence over EOS. */
    return pushed == GST_FLOW_OK ? GST_FLOW_EOS : pushed;
  }
  if (status != ZOVIK_OK) {
    post_stream_error(self, "is not a .zk7 stream", status);
    return GST_FLOW_ERROR;
  }
  /* Announces as soon as the header can be read, even with no sample to push yet, so that
     downstream can negotiate and seeks and queries are answered early. */
  if (!self->caps_sent && zovik_decoder_info(self->decoder, &self->info) == ZOVIK_OK && !announce(self))
    return GST_FLOW_NOT_NEGOTIATED;
  /* A part-filled buffer goes out too, so samples do not wait for the next input;
     SAMPLES_PER_BUFFER is only an upper limit. */
  return push_pending(self);
}

/* A warning, not an error, because the stream still ends with a normal EOS. Call it after
   zovik_decoder_finish. */
static void warn_if_cut(GstZk7Dec *self) {
  uint64_t held = 0;
  if (zovik_decoder_result(self->decoder, &held, NULL) != ZOVIK_ENDS_EARLY) return;
  gchar *name = zk7_source_name(self->sinkpad);
  GST_ELEMENT_WARNING(self, STREAM, DECODE,
                      ("%s ends early: it holds %" G_GUINT64_FORMAT " of its %u samples, the rest plays as silence",
                       name, (guint64)held, self->info.samples),
                      (NULL));
  g_free(name);
}

/* The end of the bytes: the blocks still held and the silence up to the
 * declared length go out before EOS. FALSE after an error, which ends the
 * stream instead of EOS. */
static gboolean finish_stream(GstZk7Dec *self) {
  /* After the stop, the chain function has already pushed the last samples. */
  if (self->decoder == NULL || self->reached_stop) return TRUE;
  const int status = zovik_decoder_finish(self->decoder);
  if (status != ZOVIK_OK && status != ZOVIK_ERR_WRITE) {
    post_stream_error(self, "is not a .zk7 stream", status);
    return FALSE;
  }
  /* Downstream refused a push, so nothing more is sent, but EOS is still passed on. */
  if (status == ZOVIK_ERR_WRITE && !self->reached_stop) return TRUE;
  /* Also reached when the stop lay within the samples that finishing wrote out; those before it
     are still pending. */
  if (push_pending(self) != GST_FLOW_OK) return TRUE;
  /* A stream without samples has pushed no buffer, so its caps and segment go out here. */
  if (!announce(self)) return FALSE;
  warn_if_cut(self);
  return TRUE;
}

static gboolean gst_zk7_dec_sink_event(GstPad *pad, GstObject *parent, GstEvent *event) {
  GstZk7Dec *self = GST_ZK7_DEC(parent);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS:
    case GST_EVENT_SEGMENT:
      /* Upstream's caps and byte segment describe the .zk7 stream; the
       * audio's own follow from the header. */
      gst_event_unref(event);
      return TRUE;
    case GST_EVENT_FLUSH_STOP:
      /* FLUSH_STOP is serialized with the data, so no chain call is using the decoder while it is
         replaced. The restart comes first, so the new state is ready when downstream sees the
         event. */
      restart(self);
      return gst_pad_push_event(self->srcpad, event);
    case GST_EVENT_EOS:
      if (!finish_stream(self)) {
        gst_event_unref(event);
        return FALSE;
      }
      return gst_pad_push_event(self->srcpad, event);
    default:
      return gst_pad_event_default(pad, parent, event);
  }
}

/* Asks about bytes, because a seek here becomes a byte seek to 0. No answer counts as not
   seekable. */
static gboolean upstream_seekable(GstZk7Dec *self) {
  GstQuery *query = gst_query_new_seeking(GST_FORMAT_BYTES);
  gboolean seekable = FALSE;
  if (gst_pad_peer_query(self->sinkpad, query)) gst_query_parse_seeking(query, NULL, &seekable, NULL, NULL);
  gst_query_unref(query);
  return seekable;
}

/* Takes times and sample counts (GST_FORMAT_DEFAULT); for other formats and negative values it
   returns FALSE and leaves *sample alone. */
static gboolean to_sample(const GstZk7Dec *self, GstFormat format, gint64 value, guint64 *sample) {
  if (value < 0) return FALSE;
  if (format == GST_FORMAT_TIME)
    *sample = time_sample(self, (GstClockTime)value);
  else if (format == GST_FORMAT_DEFAULT)
    *sample = (guint64)value;
  else
    return FALSE;
  return TRUE;
}

/* Only notes the target and sends upstream back to byte 0. The FLUSH_STOP that comes back runs
   restart, which takes the target up. The event remains the caller's. */
static gboolean handle_seek(GstZk7Dec *self, GstEvent *event) {
  gdouble rate;
  GstFormat format;
  GstSeekFlags flags;
  GstSeekType start_type, stop_type;
  gint64 start, stop;
  gst_event_parse_seek(event, &rate, &format, &flags, &start_type, &start, &stop_type, &stop);
  /* Times need the header's rate to become samples, and without a flush no FLUSH_STOP would arrive
     to trigger the restart. */
  if (!self->have_info || rate != 1.0 || !(flags & GST_SEEK_FLAG_FLUSH)) {
    GST_DEBUG_OBJECT(self, "refusing a seek: only flushing forward seeks once the header is read");
    return FALSE;
  }
  guint64 first = 0, end = NO_STOP;
  if (start_type == GST_SEEK_TYPE_SET) {
    if (!to_sample(self, format, start, &first)) return FALSE;
  } else if (start_type != GST_SEEK_TYPE_NONE) {
    return FALSE;
  }
  /* A negative stop, such as the usual -1, leaves the end open. */
  if (stop_type == GST_SEEK_TYPE_SET && stop >= 0 && !to_sample(self, format, stop, &end)) return FALSE;
  /* A seek beyond the end lands on the end: every sample is dropped and EOS follows. */
  first = MIN(first, (guint64)self->info.samples);

  const guint32 seqnum = gst_event_get_seqnum(event);
  GST_OBJECT_LOCK(self);
  /* Stored before the seek goes upstream, since the flush can come back while that push is still
     running. */
  self->seek_pending = TRUE;
  self->seek_first = first;
  self->seek_end = end;
  self->seek_seqnum = seqnum;
  /* Released before the push, because restart takes the same lock and may run inside it. */
  GST_OBJECT_UNLOCK(self);
  GstEvent *rewind =
      gst_event_new_seek(1.0, GST_FORMAT_BYTES, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_NONE, -1);
  /* The shared number lets the application match the flush and the new segment to its own seek. */
  gst_event_set_seqnum(rewind, seqnum);
  const gboolean done = gst_pad_push_event(self->sinkpad, rewind);
  if (!done) {
    GST_OBJECT_LOCK(self);
    /* Otherwise a later, unrelated flush would jump to the target of this refused seek. */
    self->seek_pending = FALSE;
    GST_OBJECT_UNLOCK(self);
  }
  return done;
}

static gboolean gst_zk7_dec_src_event(GstPad *pad, GstObject *parent, GstEvent *event) {
  GstZk7Dec *self = GST_ZK7_DEC(parent);
  if (GST_EVENT_TYPE(event) != GST_EVENT_SEEK) return gst_pad_event_default(pad, parent, event);
  const gboolean done = handle_seek(self, event);
  gst_event_unref(event);
  return done;
}

static gboolean answer_length(GstZk7Dec *self, GstQuery *query, guint64 sample, gboolean duration) {
  GstFormat format;
  if (duration)
    gst_query_parse_duration(query, &format, NULL);
  else
    gst_query_parse_position(query, &format, NULL);
  gint64 value;
  if (format == GST_FORMAT_TIME)
    value = (gint64)sample_time(self, sample);
  else if (format == GST_FORMAT_DEFAULT)
    value = (gint64)sample;
  else
    return FALSE;
  if (duration)
    gst_query_set_duration(query, format, value);
  else
    gst_query_set_position(query, format, value);
  return TRUE;
}

static gboolean gst_zk7_dec_src_query(GstPad *pad, GstObject *parent, GstQuery *query) {
  GstZk7Dec *self = GST_ZK7_DEC(parent);
  if (!self->have_info || self->info.sample_rate == 0) return gst_pad_query_default(pad, parent, query);
  switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_DURATION:
      return answer_length(self, query, self->info.samples, TRUE);
    case GST_QUERY_POSITION:
      /* While decoding runs towards a seek target, the target is reported: with the decoder at
         12000 and first_wanted 50000, the position is 50000. */
      return answer_length(self, query, MAX(self->next_sample, self->first_wanted), FALSE);
    case GST_QUERY_SEEKING: {
      GstFormat format;
      gst_query_parse_seeking(query, &format, NULL, NULL, NULL);
      if (format != GST_FORMAT_TIME && format != GST_FORMAT_DEFAULT) return FALSE;
      const gint64 end =
          format == GST_FORMAT_TIME ? (gint64)sample_time(self, self->info.samples) : (gint64)self->info.samples;
      gst_query_set_seeking(query, format, upstream_seekable(self), 0, end);
      return TRUE;
    }
    default:
      return gst_pad_query_default(pad, parent, query);
  }
}

/* Prepares the decoder before the parent class activates the pads and destroys it after they are
   deactivated, so the chain function does not run without one. */
static GstStateChangeReturn gst_zk7_dec_change_state(GstElement *element, GstStateChange transition) {
  GstZk7Dec *self = GST_ZK7_DEC(element);
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
    self->have_info = FALSE;
    self->caps_sent = FALSE;
    /* A seek left over from an earlier run would otherwise set the segment of this one. */
    self->seek_pending = FALSE;
    if (!restart(self)) return GST_STATE_CHANGE_FAILURE;
  }
  const GstStateChangeReturn outcome = GST_ELEMENT_CLASS(gst_zk7_dec_parent_class)->change_state(element, transition);
  if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
    zovik_decoder_destroy(self->decoder);
    /* Keeps finalize from destroying the same decoder again. */
    self->decoder = NULL;
  }
  return outcome;
}

static void gst_zk7_dec_finalize(GObject *object) {
  GstZk7Dec *self = GST_ZK7_DEC(object);
  zovik_decoder_destroy(self->decoder);
  G_OBJECT_CLASS(gst_zk7_dec_parent_class)->finalize(object);
}

static void gst_zk7_dec_class_init(GstZk7DecClass *klass) {
  GstElementClass *element_class = GST_ELEMENT_CLASS(klass);
  G_OBJECT_CLASS(klass)->finalize = gst_zk7_dec_finalize;
  element_class->change_state = gst_zk7_dec_change_state;
  gst_element_class_add_static_pad_template(element_class, &sink_template);
  gst_element_class_add_static_pad_template(element_class, &src_template);
  gst_element_class_set_static_metadata(element_class, "ZOVIK decoder", "Codec/Decoder/Audio",
                                        "Decodes .zk7 streams to 8-bit mono audio", "ZOVIK developers");
  GST_DEBUG_CATEGORY_INIT(zk7dec_debug, "zk7dec", 0, "ZOVIK decoder");
}

static void gst_zk7_dec_init(GstZk7Dec *self) {
  self->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
  gst_pad_set_chain_function(self->sinkpad, gst_zk7_dec_chain);
  gst_pad_set_event_function(self->sinkpad, gst_zk7_dec_sink_event);
  gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);
  self->srcpad = gst_pad_new_from_static_template(&src_template, "src");
  gst_pad_set_event_function(self->srcpad, gst_zk7_dec_src_event);
  gst_pad_set_query_function(self->srcpad, gst_zk7_dec_src_query);
  /* The rate comes from the header and is not negotiable, so caps queries are answered with the
     caps already set. */
  gst_pad_use_fixed_caps(self->srcpad);
  gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
  /* GObject zeroes the other fields, but a 0 here would mean a stop before the first sample. */
  self->end_wanted = NO_STOP;
}
