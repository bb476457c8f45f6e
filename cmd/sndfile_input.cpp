#include "cmd/sndfile_input.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "cmd/conversion_error.h"
#include "cmd/sndfile_library.h"
#include "cmd/spool_file.h"
#include "lib/zovik.h"

namespace zovik::command {

namespace {

// libsndfile keeps the reason a file could not be opened in a variable of
// its own shared by all threads, so opening and asking why go one at a time.
std::mutex opening;

bool is_float_format(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
      return true;
    default:
      return false;
  }
}

bool is_byte_format(int format) {
  const int sub = format & SF_FORMAT_SUBMASK;
  return sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8;
}

class sndfile_input : public audio_input {
 public:
  sndfile_input(std::unique_ptr<input_stream> stream, const std::vector<std::uint8_t>& consumed,
                const std::optional<raw_layout>& raw)
      : library_(sndfile()), stream_(std::move(stream)) {
    int fd = stream_->descriptor();
    if (stream_->is_regular()) {
      if (lseek(fd, 0, SEEK_SET) != 0) fail_with_errno("cannot read the input again", errno);
    } else {
      spooled_ = spool_copy(*stream_, consumed);
      fd = fileno(spooled_);
    }
    // libsndfile gets a descriptor of its own to close: it closes the one it
    // is given when it cannot read the file, whatever it was told, and
    // closing ours as well would close whatever file another thread has
    // opened under that number meanwhile.
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
      close_spool();
      fail_with_errno("cannot read", errno);
    }
    SF_INFO info{};
    if (raw) {
      // Headerless bytes: libsndfile takes the layout from here.
      info.samplerate = static_cast<int>(raw->sample_rate);
      info.channels = static_cast<int>(raw->channels);
      info.format = raw->sndfile_format;
    }
    {
      std::lock_guard<std::mutex> lock(opening);
      file_ = library_.open_fd(own, SFM_READ, &info, SF_TRUE);
      if (file_ == nullptr) {
        const std::string reason = library_.strerror(nullptr);
        close_spool();
        throw conversion_error("not a sound file that can be read (" + reason + ")");
      }
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
      close();
      throw conversion_error("the file declares no channels or no sample rate");
    }
    format_.sample_rate = static_cast<std::uint32_t>(info.samplerate);
    format_.channels = static_cast<unsigned>(info.channels);
    // Integers arrive in the top bits of an int, which is the library's
    // 32-bit form; bytes are made bytes again so that they average as bytes.
    if (is_float_format(info.format))
      format_.sample_format = ZOVIK_SAMPLE_FLOAT;
    else
      format_.sample_format = is_byte_format(info.format) ? ZOVIK_SAMPLE_U8 : ZOVIK_SAMPLE_S32;
    if (info.frames >= 0 && info.frames != SF_COUNT_MAX) format_.frames = static_cast<std::uint64_t>(info.frames);
    seekable_ = info.seekable != 0;
  }

  ~sndfile_input() override { close(); }
  sndfile_input(const sndfile_input&) = delete;
  sndfile_input& operator=(const sndfile_input&) = delete;

  std::size_t read(void* samples, std::size_t frames) override {
    const auto wanted = static_cast<sf_count_t>(frames);
    sf_count_t got = 0;
    if (format_.sample_format == ZOVIK_SAMPLE_FLOAT) {
      got = library_.readf_float(file_, static_cast<float*>(samples), wanted);
    } else if (format_.sample_format == ZOVIK_SAMPLE_S32) {
      got = library_.readf_int(file_, static_cast<int*>(samples), wanted);
    } else {
      ints_.resize(frames * format_.channels);
      got = library_.readf_int(file_, ints_.data(), wanted);
      auto* bytes = static_cast<std::uint8_t*>(samples);
      constexpr int byte_shift = 24;
      constexpr int byte_midpoint = 128;
      for (std::size_t i = 0; i < static_cast<std::size_t>(got) * format_.channels; ++i)
        bytes[i] = static_cast<std::uint8_t>((ints_[i] >> byte_shift) + byte_midpoint);
    }
    if (got < static_cast<sf_count_t>(frames) && library_.error(file_) != SF_ERR_NO_ERROR)
      throw conversion_error(std::string("read failed: ") + library_.strerror(file_));
    check_declared_length(static_cast<std::size_t>(got), frames);
    return static_cast<std::size_t>(got);
  }

  bool can_rewind() const override { return seekable_; }

  void rewind() override {
    if (library_.seek(file_, 0, SEEK_SET) != 0) throw conversion_error("cannot read the input again");
    frames_read_ = 0;
  }

 private:
  // libsndfile also gives fewer frames, without an error, when it fails
  // inside (memory for a decoder's buffers, say): where the format declares
  // its length, ending before it is a failed read, not the end.
  void check_declared_length(std::size_t got, std::size_t asked) {
    frames_read_ += got;
    if (got < asked && format_.frames && frames_read_ < *format_.frames)
      throw conversion_error("read failed: the sound ends after " + std::to_string(frames_read_) + " of the " +
                             std::to_string(*format_.frames) + " frames it declares");
  }

  void close_spool() {
    if (spooled_ != nullptr) std::fclose(spooled_);
    spooled_ = nullptr;
  }
  void close() {
    if (file_ != nullptr) library_.close(file_);
    file_ = nullptr;
    close_spool();
  }

  const sndfile_functions& library_;
  std::unique_ptr<input_stream> stream_;
  std::FILE* spooled_ = nullptr;
  SNDFILE* file_ = nullptr;
  bool seekable_ = false;
  std::vector<int> ints_;
  std::uint64_t frames_read_ = 0;
};

}  // namespace

std::unique_ptr<audio_input> open_sndfile_input(std::unique_ptr<input_stream> stream,
                                                const std::vector<std::uint8_t>& consumed,
                                                const std::optional<raw_layout>& raw) {
  return std::make_unique<sndfile_input>(std::move(stream), consumed, raw);
}

}  // namespace zovik::command
