/* zk7enc: audio/x-raw to a .zk7 stream, reduced to the codec's 8-bit mono
 * samples by the library's conversion, so that the bytes are those the zovik
 * command writes for the same samples.
 *
 * The header declares the sample count, known only at the end: the encoder
 * starts with an unknown length and, as wavenc does, writes the final header
 * over the first bytes through a byte segment when downstream can seek, or
 * else holds the whole stream and sends it at the end. */
#include "zk7enc.h"

#include <gst/audio/audio.h>
#include <gst/base/gstadapter.h>
#include <string.h>
#include <zovik.h>

GST_DEBUG_CATEGORY_STATIC(zk7enc_debug);
#define GST_CAT_DEFAULT zk7enc_debug

/* Frames converted and fed at a time. */
#define FRAMES_PER_PIECE 4096

/* GObject reserves property id 0, so PROP_0 only takes up that value and the installed ids start
   at 1. */
enum { PROP_0, PROP_WINDOW_SIZE, PROP_TUNED, PROP_LAMBDA, PROP_TUNE };

/* Zero leaves the window open: start_encoder turns it into ZOVIK_DEFAULT_WINDOW for the default
   encoder and hands it on unchanged to the tuned one. */
#define DEFAULT_WINDOW_SIZE 0
#define DEFAULT_TUNED FALSE
#define DEFAULT_LAMBDA ZOVIK_LAMBDA_HISTORICAL_SIZE
#define DEFAULT_TUNE ZOVIK_TUNE_PERCEPTUAL

/* What the tuned encoder counts as noise, named as zovik encode --tune. */
static GType zk7enc_tune_get_type(void) {
  /* Static, because a type name may be registered once per process. With g_once_init_enter one
     thread registers it while others wait, and later calls return the stored id. */
  static GType type = 0;
  /* GObject keeps a pointer to this table instead of a copy, so it must outlive the call. The row
     of zeros ends it. */
  static const GEnumValue values[] = {
      {ZOVIK_TUNE_PERCEPTUAL, "Each error weighed by how audible it is", "perceptual"},
      {ZOVIK_TUNE_SNR, "Every error alike, for the highest signal-to-noise ratio", "snr"},
      {0, NULL, NULL}};
  if (g_once_init_enter(&type)) g_once_init_leave(&type, g_enum_register_static("GstZk7EncTune", values));
  return type;
}

/* The element's settings and the state of one stream. The settings outlast a stream; reset drops
   the encoder, the held output and the counters between streams, while the input layout is simply
   set again by the next caps. */
struct _GstZk7Enc {
  GstElement parent;
  GstPad *sinkpad;
  GstPad *srcpad;

  /* These four mirror the properties and are read once per stream, in start_encoder. A change made
     while an encoder exists has no effect until the next one is created. */
  guint window_size;
  gboolean tuned;
  gdouble lambda;
  gint tune;

  /* NULL until caps have been accepted. The chain function, take_caps and finish_stream all take a
     non-null encoder to mean that a stream is open. */
  zovik_encoder *encoder;
  /* The input layout that take_caps found. Format and channel count may change in mid-stream, but
     the rate may not. */
  int sample_format;
  guint channels;
  guint bytes_per_frame;
  gboolean packed_24; /* three bytes a sample, widened to the library's 32 */
  /* Fixed as soon as the encoder exists, since the stream has one rate for all its samples. */
  guint rate;
  /* Input bytes not yet encoded. Between buffers it holds less than one frame, unless an error cut
     the chain function short. */
  GstAdapter *adapter;
  /* The header as first written, to see whether the end changes it. */
  guint8 first_header[ZOVIK_HEADER_SIZE];
  /* How much of first_header is filled. It stops at ZOVIK_HEADER_SIZE, after which give_bytes
     copies nothing more into it. */
  gsize first_header_have;
  /* The whole stream, when downstream cannot seek back to the header. */
  GByteArray *held;
  /* Stream position of the next byte, used as the buffer offset in give_bytes. It moves on only
     after the bytes were held or pushed with success. */
  guint64 bytes_out;
  /* Result of the last push made by give_bytes. The library reports just a failed write, so the
     chain function returns this value to tell upstream the real reason, such as flushing or end of
     stream. */
  GstFlowReturn flow;
};

G_DEFINE_TYPE(GstZk7Enc, gst_zk7_enc, GST_TYPE_ELEMENT)

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) { U8, " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(S24) ", " GST_AUDIO_NE(S32) ", " GST_AUDIO_NE(
        F32) ", " GST_AUDIO_NE(F64) " }, rate = (int) [ 1, 65535 ], channels = (int) [ 1, MAX ], "
                                    "layout = (string) interleaved"));
/* The template names no rate or channels; start_encoder fills them in once the input is known. */
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-zk7"));

/* Gives 0 for a format the element does not take, which take_caps refuses. S24 shares the 32-bit
   format because the chain function widens such samples before the conversion. */
static int library_format(GstAudioFormat format) {
  switch (format) {
    case GST_AUDIO_FORMAT_U8:
      return ZOVIK_SAMPLE_U8;
    case GST_AUDIO_FORMAT_S16:
      return ZOVIK_SAMPLE_S16;
    case GST_AUDIO_FORMAT_S24:
    case GST_AUDIO_FORMAT_S32:
      return ZOVIK_SAMPLE_S32;
    case GST_AUDIO_FORMAT_F32:
      return ZOVIK_SAMPLE_FLOAT;
    case GST_AUDIO_FORMAT_F64:
      return ZOVIK_SAMPLE_DOUBLE;
    default:
      return 0;
  }
}

/* Posts the failure on the bus as an element error, with the library's text for the user and the
   number for debugging. It does not stop the stream by itself, so a caller must still return its
   own failure. */
static void post_encoder_error(GstZk7Enc *self, int status) {
  GST_ELEMENT_ERROR(self, STREAM, ENCODE, ("cannot encode: %s", zovik_strerror(status)),
                    ("libzovik status %d", status));
}

/* Copies the bytes, since they belong to the encoder, to the held array or to a local header and
   may be gone before downstream is done with them. gst_pad_push takes over the buffer even when it
   fails, so nothing is released here. */
static GstFlowReturn push_bytes(GstZk7Enc *self, guint64 offset, const guint8 *bytes, gsize count) {
  GstBuffer *buffer = gst_buffer_new_memdup(bytes, count);
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + count;
  return gst_pad_push(self->srcpad, buffer);
}

/* The encoder's write callback. */
static int give_bytes(void *user, const unsigned char *bytes, size_t count) {
  GstZk7Enc *self = user;
  /* The header may come in several pieces or together with the first blocks, so only as much as
     still fits is taken. Once first_header is full this is 0 and the copy does nothing. */
  const gsize header_part = MIN(count, ZOVIK_HEADER_SIZE - self->first_header_have);
  memcpy(self->first_header + self->first_header_have, bytes, header_part);
  self->first_header_have += header_part;
  if (self->held != NULL) {
    g_byte_array_append(self->held, bytes, (guint)count);
  } else {
    self->flow = push_bytes(self, self->bytes_out, bytes, count);
    /* A nonzero return makes the library fail the running call with ZOVIK_ERR_WRITE, and the
       position is left where it was. */
    if (self->flow != GST_FLOW_OK) return -1;
  }
  self->bytes_out += count;
  return 0;
}

/* Asks whether a byte position can be sought to, which rewriting the header needs. If nobody
   answers the query the result stays FALSE, and the stream is held in memory instead. */
static gboolean downstream_seekable(GstZk7Enc *self) {
  GstQuery *query = gst_query_new_seeking(GST_FORMAT_BYTES);
  gboolean seekable = FALSE;
  if (gst_pad_peer_query(self->srcpad, query)) gst_query_parse_seeking(query, NULL, &seekable, NULL, NULL);
  gst_query_unref(query);
  return seekable;
}

/* A freshly initialised byte segment starts at 0. It therefore serves both to open the stream and,
   sent a second time by finish_stream, to move downstream back to the first byte. */
static void send_byte_segment(GstZk7Enc *self) {
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_BYTES);
  gst_pad_push_event(self->srcpad, gst_event_new_segment(&segment));
}

/* Opens the output stream. The order matters: GStreamer wants caps and then a segment before the
   first buffer, and creating the encoder already writes the start of the stream through
   give_bytes. For the same reason `held` must be decided before the encoder is created, or the
   first bytes would be pushed when they should be kept. */
static gboolean start_encoder(GstZk7Enc *self) {
  GstCaps *caps = gst_caps_new_simple("audio/x-zk7", "rate", G_TYPE_INT, (gint)self->rate, "channels", G_TYPE_INT,
                                      1, NULL);
  /* The event holds its own reference to the caps, so ours is dropped whether or not downstream
     accepted them. */
  const gboolean accepted = gst_pad_push_event(self->srcpad, gst_event_new_caps(caps));
  gst_caps_unref(caps);
  if (!accepted) return FALSE;
  send_byte_segment(self);
  if (!downstream_seekable(self)) self->held = g_byte_array_new();
  int status = ZOVIK_OK;
  if (self->tuned) {
    /* The third value is the bit rate; 0 means that none is asked for. A window size of 0 is
       allowed here and leaves the choice to the tuned encoder. */
    const zovik_tuning tuning = {self->lambda, self->window_size, 0, self->tune};
    self->encoder = zovik_encoder_create_tuned_ex(self->rate, &tuning, ZOVIK_UNKNOWN_LENGTH, give_bytes, self, &status);
  } else {
    /* The default encoder needs a definite size and refuses 0, so 0 is replaced before the call. */
    const unsigned window = self->window_size != 0 ? self->window_size : ZOVIK_DEFAULT_WINDOW;
    self->encoder = zovik_encoder_create(self->rate, window, ZOVIK_UNKNOWN_LENGTH, give_bytes, self, &status);
  }
  if (self->encoder == NULL) {
    post_encoder_error(self, status);
    return FALSE;
  }
  return TRUE;
}

/* Read from the caps themselves rather than through GstAudioInfo, which
 * refuses more than two channels without positions: the channels are
 * averaged, so where each one plays does not matter. */
static gboolean take_caps(GstZk7Enc *self, GstCaps *caps) {
  /* Caps in a caps event are fixed and hold a single structure, so the first one is all there is. */
  const GstStructure *structure = gst_caps_get_structure(caps, 0);
  gint rate = 0, channels = 0;
  const gchar *name = gst_structure_get_string(structure, "format");
  if (name == NULL || !gst_structure_get_int(structure, "rate", &rate) ||
      !gst_structure_get_int(structure, "channels", &channels) || rate < 1 || channels < 1)
    return FALSE;
  const GstAudioFormat audio_format = gst_audio_format_from_string(name);
  const int format = library_format(audio_format);
  if (format == 0) return FALSE;
  /* Format and channels may change because each piece becomes 8-bit mono before it reaches the
     encoder. The rate cannot, as it was given to the encoder at creation and announced in the
     output caps. */
  if (self->encoder != NULL && (guint)rate != self->rate) {
    GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("a .zk7 stream has one sample rate; it cannot change midway"),
                      (NULL));
    return FALSE;
  }
  /* Whatever is left of a frame in the old layout cannot be read in the new. */
  gst_adapter_clear(self->adapter);
  /* The layout is stored only after every check has passed, so refused caps leave the old one in
     force. */
  self->sample_format = format;
  self->packed_24 = audio_format == GST_AUDIO_FORMAT_S24;
  self->channels = (guint)channels;
  /* The width is in bits for one sample of one channel. S24 stereo gives 2 * 24 / 8 = 6 bytes a
     frame, F32 mono gives 1 * 32 / 8 = 4. */
  self->bytes_per_frame = (guint)channels * (guint)GST_AUDIO_FORMAT_INFO_WIDTH(gst_audio_format_get_info(audio_format)) / 8;
  self->rate = (guint)rate;
  /* The first caps open the stream; later ones only change how the input is read. */
  return self->encoder != NULL || start_encoder(self);
}

/* Little-endian 24-bit samples into the top bits of 32-bit ones, as the
 * library takes them; a new buffer, freed with g_free. */
static gint32 *widen_24(const guint8 *bytes, gsize samples) {
  /* The low byte of each result stays 0, so the sample keeps its sign and its relative level. The
     bytes 12 34 56 (hex) become 0x56341200. */
  gint32 *wide = g_new(gint32, samples);
  /* The bytes are made unsigned before the shift, because shifting a high byte such as 0x80 into
     the sign bit of a signed int is undefined in C. */
  for (gsize i = 0; i < samples; ++i, bytes += 3)
    wide[i] = (gint32)((guint32)bytes[0] << 8 | (guint32)bytes[1] << 16 | (guint32)bytes[2] << 24);
  return wide;
}

/* Cuts the input into pieces of whole frames, turns each into 8-bit mono and feeds it to the
   encoder, which pushes its output through give_bytes from inside this call. Bytes of an
   unfinished frame wait in the adapter for the next buffer. */
static GstFlowReturn gst_zk7_enc_chain(GstPad *pad, GstObject *parent, GstBuffer *buffer) {
  GstZk7Enc *self = GST_ZK7_ENC(parent);
  /* Without accepted caps there is no encoder and no frame size. The chain function owns the
     buffer, so it has to release it here. */
  if (self->encoder == NULL) {
    gst_buffer_unref(buffer);
    return GST_FLOW_NOT_NEGOTIATED;
  }
  /* The adapter takes over the buffer, so it must not be used or released after this. */
  gst_adapter_push(self->adapter, buffer);
  guint8 samples[FRAMES_PER_PIECE];
  gsize frames;
  /* With 6 bytes a frame, 30000 bytes are 5000 frames and go through as 4096 and then 904. With 5
     bytes left the result is 0 and the loop ends. The frame size is at least 1, because take_caps
     accepts only known formats and one channel or more. */
  while ((frames = MIN(gst_adapter_available(self->adapter) / self->bytes_per_frame, FRAMES_PER_PIECE)) > 0) {
    const gsize size = frames * self->bytes_per_frame;
    /* Copied rather than mapped in place: the library reads arrays of its
     * sample type, which need the type's alignment. */
    gpointer frames_copy = gst_adapter_take(self->adapter, size);
    if (self->packed_24) {
      /* Widening works on single samples, not frames, hence the factor for the channels. The
         24-bit copy is released once the wide one exists, and g_free below suits either. */
      gpointer wide = widen_24(frames_copy, frames * self->channels);
      g_free(frames_copy);
      frames_copy = wide;
    }
    /* All channels of a frame become one byte, so `samples` needs one byte a frame whatever the
       channel count. */
    int status = zovik_convert(frames_copy, frames, self->channels, self->sample_format, samples);
    g_free(frames_copy);
    if (status == ZOVIK_OK) status = zovik_encoder_feed(self->encoder, samples, frames);
    /* give_bytes has left the reason in `flow`. No error is posted, since downstream may only be
       flushing or have seen enough. */
    if (status == ZOVIK_ERR_WRITE) return self->flow;
    if (status != ZOVIK_OK) {
      post_encoder_error(self, status);
      return GST_FLOW_ERROR;
    }
  }
  return GST_FLOW_OK;
}

/* The final header in place of the first. */
static void finish_stream(GstZk7Enc *self) {
  /* End of stream can come before any caps; then no stream was opened and there is nothing to
     complete. */
  if (self->encoder == NULL) return;
  guint8 header[ZOVIK_HEADER_SIZE];
  /* Finishing may still write the last bytes through give_bytes, so it has to come before the held
     stream is sent or the header replaced. */
  const int status = zovik_encoder_finish(self->encoder, header);
  if (status == ZOVIK_ERR_WRITE) return;
  if (status != ZOVIK_OK) {
    post_encoder_error(self, status);
    return;
  }
  /* Nothing has been sent yet, so the header is replaced in memory and the whole stream goes out
     as one buffer at offset 0. */
  if (self->held != NULL) {
    memcpy(self->held->data, header, ZOVIK_HEADER_SIZE);
    push_bytes(self, 0, self->held->data, self->held->len);
    return;
  }
  /* If the end did not change the header, the second segment and the rewrite are spared. */
  if (memcmp(header, self->first_header, ZOVIK_HEADER_SIZE) == 0) return;
  /* The new segment must come first: it takes downstream back to byte 0, where the header pushed
     next has to land. */
  send_byte_segment(self);
  push_bytes(self, 0, header, ZOVIK_HEADER_SIZE);
}

/* Input caps and segments stop here, as start_encoder sends its own for the output. End of stream
   is passed on after the stream is completed, and other events get GStreamer's default handling. */
static gboolean gst_zk7_enc_sink_event(GstPad *pad, GstObject *parent, GstEvent *event) {
  GstZk7Enc *self = GST_ZK7_ENC(parent);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
      GstCaps *caps;
      gst_event_parse_caps(event, &caps);
      const gboolean taken = take_caps(self, caps);
      gst_event_unref(event);
      return taken;
    }
    case GST_EVENT_SEGMENT:
      /* The output is bytes from the first on, whatever time the input
       * starts at. */
      gst_event_unref(event);
      return TRUE;
    case GST_EVENT_EOS:
      /* Downstream takes no more buffers after end of stream, so the last blocks and the final
         header must go out before the event does. */
      finish_stream(self);
      return gst_pad_push_event(self->srcpad, event);
    default:
      return gst_pad_event_default(pad, parent, event);
  }
}

/* Returns the element to the state before a stream. It also works when no stream was opened, since
   the encoder and the held array are then NULL, and it can run twice because both are set back to
   NULL. Properties are left alone. */
static void reset(GstZk7Enc *self) {
  zovik_encoder_destroy(self->encoder);
  self->encoder = NULL;
  gst_adapter_clear(self->adapter);
  if (self->held != NULL) g_byte_array_unref(self->held);
  self->held = NULL;
  self->first_header_have = 0;
  self->bytes_out = 0;
  self->flow = GST_FLOW_OK;
}

static GstStateChangeReturn gst_zk7_enc_change_state(GstElement *element, GstStateChange transition) {
  GstZk7Enc *self = GST_ZK7_ENC(element);
  /* Before the parent call, which activates the pads, so the first caps and buffers meet a fresh
     state. */
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) reset(self);
  const GstStateChangeReturn outcome = GST_ELEMENT_CLASS(gst_zk7_enc_parent_class)->change_state(element, transition);
  /* After the parent call, which deactivates the pads and waits for streaming to stop. Done
     earlier, it could destroy the encoder while the chain function is using it. */
  if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) reset(self);
  return outcome;
}

static void gst_zk7_enc_set_property(GObject *object, guint id, const GValue *value, GParamSpec *pspec) {
  GstZk7Enc *self = GST_ZK7_ENC(object);
  switch (id) {
    case PROP_WINDOW_SIZE:
      self->window_size = g_value_get_uint(value);
      break;
    case PROP_TUNED:
      self->tuned = g_value_get_boolean(value);
      break;
    case PROP_LAMBDA:
      self->lambda = g_value_get_double(value);
      break;
    case PROP_TUNE:
      self->tune = g_value_get_enum(value);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
}

static void gst_zk7_enc_get_property(GObject *object, guint id, GValue *value, GParamSpec *pspec) {
  GstZk7Enc *self = GST_ZK7_ENC(object);
  switch (id) {
    case PROP_WINDOW_SIZE:
      g_value_set_uint(value, self->window_size);
      break;
    case PROP_TUNED:
      g_value_set_boolean(value, self->tuned);
      break;
    case PROP_LAMBDA:
      g_value_set_double(value, self->lambda);
      break;
    case PROP_TUNE:
      g_value_set_enum(value, self->tune);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
}

/* reset clears the adapter, so it must run before the adapter is released. The parent's finalize
   comes last. */
static void gst_zk7_enc_finalize(GObject *object) {
  GstZk7Enc *self = GST_ZK7_ENC(object);
  reset(self);
  g_object_unref(self->adapter);
  G_OBJECT_CLASS(gst_zk7_enc_parent_class)->finalize(object);
}

static void gst_zk7_enc_class_init(GstZk7EncClass *klass) {
  GObjectClass *object_class = G_OBJECT_CLASS(klass);
  GstElementClass *element_class = GST_ELEMENT_CLASS(klass);
  object_class->set_property = gst_zk7_enc_set_property;
  object_class->get_property = gst_zk7_enc_get_property;
  object_class->finalize = gst_zk7_enc_finalize;
  element_class->change_state = gst_zk7_enc_change_state;
  /* Marks the properties as changeable up to the READY state, which fits start_encoder reading
     them once per stream. Static strings let GObject keep the literals without copying them. */
  const GParamFlags flags = G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY;
  g_object_class_install_property(
      object_class, PROP_WINDOW_SIZE,
      g_param_spec_uint("window-size", "Window size",
                        "DCT window size, 1 to 256; 0 for 256 with the default encoder and a size chosen per "
                        "stream with the tuned one",
                        0, ZOVIK_MAX_WINDOW, DEFAULT_WINDOW_SIZE, flags));
  g_object_class_install_property(
      object_class, PROP_TUNED,
      g_param_spec_boolean("tuned", "Tuned encoder",
                           "The tuned encoder: about the default encoder's size with about 2 dB less noise "
                           "(zovik encode --best)",
                           DEFAULT_TUNED, flags));
  /* Every negative value means the same, as the library tests only whether lambda is below 0. */
  g_object_class_install_property(
      object_class, PROP_LAMBDA,
      g_param_spec_double("lambda", "Lambda",
                          "For the tuned encoder: the squared error worth one bit, larger giving smaller streams "
                          "(zovik encode --lambda); negative aims at the default encoder's size",
                          -1.0, 1000.0, DEFAULT_LAMBDA, flags));
  g_object_class_install_property(
      object_class, PROP_TUNE,
      g_param_spec_enum("tune", "Tune",
                        "For the tuned encoder: what it counts as noise (zovik encode --tune)",
                        zk7enc_tune_get_type(), DEFAULT_TUNE, flags));
  gst_element_class_add_static_pad_template(element_class, &sink_template);
  gst_element_class_add_static_pad_template(element_class, &src_template);
  gst_element_class_set_static_metadata(element_class, "ZOVIK encoder", "Codec/Encoder/Audio",
                                        "Encodes audio as .zk7 streams (8-bit mono)", "ZOVIK developers");
  GST_DEBUG_CATEGORY_INIT(zk7enc_debug, "zk7enc", 0, "ZOVIK encoder");
}

static void gst_zk7_enc_init(GstZk7Enc *self) {
  self->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
  gst_pad_set_chain_function(self->sinkpad, gst_zk7_enc_chain);
  gst_pad_set_event_function(self->sinkpad, gst_zk7_enc_sink_event);
  gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);
  self->srcpad = gst_pad_new_from_static_template(&src_template, "src");
  /* The output caps come from start_encoder and are not negotiated again, so caps queries are
     answered with those already set. */
  gst_pad_use_fixed_caps(self->srcpad);
  gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
  /* Created once for the element's whole life; reset empties it, and only finalize releases it. */
  self->adapter = gst_adapter_new();
  self->window_size = DEFAULT_WINDOW_SIZE;
  self->tuned = DEFAULT_TUNED;
  self->lambda = DEFAULT_LAMBDA;
  self->tune = DEFAULT_TUNE;
}
