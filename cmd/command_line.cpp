#include "cmd/command_line.h"

#include <CLI/CLI.hpp>
#include <thread>

#include "lib/zovik.h"

namespace zovik::command {

namespace {

constexpr int usage_error = 2;
constexpr unsigned most_jobs = 256;
constexpr std::uint32_t highest_rate = 65535;

// Whole numbers in decimal only: "0x10", " 16" or "1e2" are not a window
// size someone meant.
const CLI::Validator decimal(
    [](std::string& text) {
      const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
      return digits ? std::string() : "not a whole decimal number: " + text;
    },
    "", "decimal");

// A plain decimal number with an optional fraction, as "3" or "7.5".
const CLI::Validator decimal_fraction(
    [](std::string& text) {
      const std::size_t point = text.find('.');
      const std::string whole = text.substr(0, point);
      const std::string fraction = point == std::string::npos ? "1" : text.substr(point + 1);
      const auto digits = [](const std::string& part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
      };
      return digits(whole) && digits(fraction) ? std::string() : "not a plain decimal number: " + text;
    },
    "", "decimal");

unsigned processors() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : std::min(count, most_jobs);
}

void add_output_options(CLI::App& app, settings& chosen) {
  app.add_option("-o,--output", chosen.output, "write to NAME (a single input only; - for standard output)")
      ->type_name("NAME");
  app.add_option("-d,--directory", chosen.directory, "write the outputs into DIR")->type_name("DIR");
  app.add_option("-j,--jobs", chosen.jobs, "convert N files at once (default: the number of processors)")
      ->type_name("N")
      ->check(decimal)
      ->check(CLI::Range(1u, most_jobs));
  app.add_flag("-f,--force", chosen.overwrite, "overwrite existing outputs");
  app.add_flag("-q,--quiet", chosen.quiet, "no progress display");
}

void add_files(CLI::App& app, settings& chosen, const char* what) {
  app.add_option("FILE", chosen.files, what)->required()->type_name("");
}

}  // namespace

std::optional<settings> parse_command_line(int argc, char** argv, int* status) {
  settings chosen;
  chosen.jobs = processors();
  CLI::App app{"zovik: compresses WAVE and other sound files to .zk7 and back (8-bit mono)", "zovik"};
  app.set_version_flag("--version", std::string("zovik ") + zovik_version());
  app.require_subcommand(1);

  CLI::App* encode = app.add_subcommand("encode", "compress each FILE to FILE.zk7 (- reads standard input)");
  add_output_options(*encode, chosen);
  CLI::Option* window =
      encode->add_option("-w,--window", chosen.window_size, "DCT window size, 1 to 256 (default 256)")
          ->type_name("N")
          ->check(decimal)
          ->check(CLI::Range(1u, 256u));
  encode->add_flag("--best", chosen.best,
                   "tuned encoder: the default encoder's size, about 2 dB less noise (window size chosen per file "
                   "unless -w is given)");
  encode->add_option("--lambda", chosen.lambda,
                     "tuned encoder at a fixed trade-off: X is the squared error worth one bit, larger X gives "
                     "smaller files (4 is near the default size; 0 to 1000)")
      ->type_name("X")
      ->check(decimal_fraction)
      ->check(CLI::Range(0.0, 1000.0));
  CLI::Option* tune = encode->add_option("--tune", chosen.tune,
                                         "what the tuned encoder counts as noise: perceptual (the default: by how "
                                         "audible it is) or snr (every error alike, for the highest SNR)")
                          ->type_name("perceptual|snr")
                          ->check(CLI::IsMember({"perceptual", "snr"}));
  encode->add_option("--rate", chosen.rate, "resample to HZ before encoding (1 to 65535)")
      ->type_name("HZ")
      ->check(decimal)
      ->check(CLI::Range(std::uint32_t{1}, highest_rate));
  encode->add_flag("--normalize", chosen.normalize, "scale to full range first (reads the input twice)");
  add_files(*encode, chosen, "sound files: WAVE, FLAC, AIFF, Ogg and whatever else libsndfile reads");

  CLI::App* decode = app.add_subcommand("decode", "decompress each FILE.zk7 to FILE.wav (8-bit mono)");
  add_output_options(*decode, chosen);
  add_files(*decode, chosen, ".zk7 files");

  CLI::App* info = app.add_subcommand("info", "show the rate, length, window size and bit rate of .zk7 files");
  add_files(*info, chosen, ".zk7 files");

  CLI::App* test = app.add_subcommand("test", "check that .zk7 files are complete");
  test->add_flag("-q,--quiet", chosen.quiet, "print nothing for complete files");
  add_files(*test, chosen, ".zk7 files");

  try {
    app.parse(argc, argv);
    if (tune->count() > 0 && !chosen.tuned()) throw CLI::ValidationError("--tune", "needs --best or --lambda");
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    *status = code == 0 ? 0 : usage_error;
    return std::nullopt;
  }
  chosen.window_given = window->count() > 0;
  if (encode->parsed()) chosen.what = action::encode;
  if (decode->parsed()) chosen.what = action::decode;
  if (info->parsed()) chosen.what = action::info;
  if (test->parsed()) chosen.what = action::test;
  return chosen;
}

}  // namespace zovik::command
