/*
 * Declares the four subcommands with CLI11, parses the arguments into one settings object and then
 * refuses combinations the parser was not told about. The first word is examined before CLI11
 * parses, so that help requests and misspelt commands get answers of their own. After the parse
 * come the raw layout, the clash of --best with a fixed trade-off, the choice of action and last
 * the batch options, whose check depends on the action. Each way of ending early sets the status
 * and returns no settings.
 */
#include "cmd/command_line.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <thread>

#include "cmd/shown_name.h"
#include "lib/zovik.h"

namespace zovik::command {

namespace {

constexpr int usage_error = 2;
constexpr unsigned most_jobs = 256;
constexpr std::uint32_t highest_rate = 65535;
constexpr unsigned most_channels = 65535;
constexpr const char* command_list = "encode, decode, info and test";

// Whole numbers in decimal only: "0x10", " 16" or "1e2" are not a window
// size someone meant.
const CLI::Validator decimal(
    [](std::string& text) {
      // To CLI11 an empty string from a validator means that the value is accepted; any other is
      // the message of the error.
      const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
      return digits ? std::string() : "not a whole decimal number: " + text;
    },
    "", "decimal");

// A plain decimal number with an optional fraction, as "3" or "7.5".
const CLI::Validator decimal_fraction(
    [](std::string& text) {
      // Without a point the fraction is taken to be "1", which passes the digit test, so "3" is
      // accepted. "7." and ".5" leave one part empty and are refused, and so is "1.2.3", whose
      // second point falls into the fraction.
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
  // hardware_concurrency gives 0 when it cannot tell the number. The upper limit keeps the default
  // within the range that --jobs itself accepts.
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
  app.add_option("-T,--threads", chosen.threads,
                 "threads for each file (default: 1 with several files, else one per processor up to 4)")
      ->type_name("N")
      ->check(decimal)
      ->check(CLI::Range(1u, unsigned{ZOVIK_MAX_THREADS}));
  app.add_flag("-f,--force", chosen.overwrite, "overwrite existing outputs");
  app.add_flag("-q,--quiet", chosen.quiet, "no progress display");
}

void add_files(CLI::App& app, settings& chosen, const char* what) {
  app.add_option("FILE", chosen.files, what)->type_name("");
}

// Where the inputs come from besides the command line.
void add_input_list_options(CLI::App& app, settings& chosen) {
  CLI::Option* list = app.add_option("--files-from", chosen.files_from,
                                     "also take the files named in LIST, one per line (- for standard input)")
                          ->type_name("LIST");
  // The flag changes only how LIST is split into names, so giving it without --files-from is a
  // usage error.
  app.add_flag("-0,--null", chosen.null_separated, "the names in LIST end with a NUL byte, not a newline")
      ->needs(list);
  app.add_flag("-r,--recursive", chosen.recursive,
               "walk each directory given, taking the files of the formats read (.zk7 files for decode and test); "
               "with -d, the tree below it is kept");
}

// What an unattended batch needs: re-runs that convert only what is
// missing, and records of what was done.
void add_batch_options(CLI::App& app, settings& chosen) {
  app.add_flag("--skip-existing", chosen.skip_existing, "leave out files whose output exists (counted as skipped)");
  app.add_option("--report", chosen.report,
                 "add one JSON line per file to FILE as each finishes (input, output, status, samples, duration, "
                 "bytes, seconds, warning, error)")
      ->type_name("FILE");
  app.add_option("--checksums", chosen.checksums,
                 "add the size and SHA-256 of each output to FILE, which sha256sum -c reads")
      ->type_name("FILE");
  add_input_list_options(app, chosen);
}

// Inputs named on the command line, in a list, or (for test) by a
// checksum record, and no two options that contradict each other; the
// usage errors in CLI11's words.
bool batch_choices_agree(const settings& chosen) {
  const auto refuse = [](const char* text) {
    std::fprintf(stderr, "%s\nRun with --help for more information.\n", text);
    return false;
  };
  // For test, a checksum record can name the files in place of FILE. For encode and decode the
  // same option names a record to be written, so it does not count as an input there.
  if (chosen.files.empty() && !chosen.files_from && !(chosen.what == action::test && chosen.checksums))
    return refuse("FILE is required");
  if (chosen.skip_existing && chosen.overwrite) return refuse("--skip-existing excludes --force");
  return true;
}

// --channel and --raw: which samples of the input are the sound.
CLI::Option* add_input_layout_options(CLI::App& encode, settings& chosen, std::string& raw_text) {
  encode.add_option("--channel", chosen.channel,
                    "encode channel N alone (1 is the first) instead of the average of all channels")
      ->type_name("N")
      ->check(decimal)
      ->check(CLI::Range(1u, most_channels));
  // The value goes into a plain string first; take_raw_layout parses it after CLI11 is done and
  // prints the reason when it does not fit.
  return encode
      .add_option("--raw", raw_text,
                  "headerless samples: RATE in Hz, FORMAT (" + raw_format_names() +
                      "), CHANNELS, as --raw 8000,s16le,1")
      ->type_name("RATE,FORMAT,CHANNELS");
}

// Refuses what the parser cannot see alone; a message and false.
bool check_combinations(const settings& chosen) {
  struct trade_off {
    bool given;
    const char* option;
    const char* alone;
  };
  // The parser already keeps these three apart from each other, so at most one row is given and
  // only its meeting with --best is left to find. With --best --quality 6 the second row matches,
  // and the message names --quality.
  const trade_off others[] = {{chosen.lambda.has_value(), "--lambda", "--lambda X alone for a fixed trade-off"},
                              {chosen.quality.has_value(), "--quality", "--quality Q alone for a fixed quality level"},
                              {chosen.bitrate.has_value(), "--bitrate", "--bitrate KBPS alone for a fixed bit rate"}};
  for (const trade_off& other : others) {
    if (!chosen.best || !other.given) continue;
    std::fprintf(stderr,
                 "zovik: --best and %s both set the tuned encoder's trade-off: give --best for the default "
                 "encoder's size with less noise, or %s\n",
                 other.option, other.alone);
    return false;
  }
  return true;
}

bool take_raw_layout(const CLI::Option* raw, const std::string& raw_text, settings& chosen) {
  // Leaving --raw out is a success and leaves chosen.raw untouched. The count tells this from an
  // empty value, which is handed to the parser like any other text.
  if (raw->count() == 0) return true;
  std::string why;
  chosen.raw = parse_raw_layout(raw_text, &why);
  if (!chosen.raw) std::fprintf(stderr, "zovik: %s\n", why.c_str());
  return chosen.raw.has_value();
}

bool is_file(const std::string& name) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts as a file; a directory, or a
  // name that stat fails on, does not.
  return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// What a first word that is no command gets: a file name is probably a
// forgotten command, anything else a misspelt one.
void refuse_command_word(const std::string& word) {
  const std::string shown = shown_name(word, stderr);
  if (is_file(word)) {
    // The name has to be longer than the ending: for "a.zk7" decode is suggested, for a file
    // called just ".zk7" encode. The comparison heeds case, so "A.ZK7" gets encode as well.
    const bool encoded = word.size() > 4 && word.compare(word.size() - 4, 4, ".zk7") == 0;
    std::fprintf(stderr, "zovik: %s is a file, not a command; the commands are %s (zovik %s %s)\n", shown.c_str(),
                 command_list, encoded ? "decode" : "encode", shown.c_str());
  } else {
    std::fprintf(stderr, "zovik: unknown command %s; the commands are %s (zovik help shows them)\n", shown.c_str(),
                 command_list);
  }
}

// A first word CLI11 would only answer with "A subcommand is required":
// "help" and "help COMMAND" show the help, anything else that is no
// command or option CLI11 knows is named. Returns the status to end with,
// or nothing to go on parsing.
std::optional<int> answer_first_word(int argc, char** argv, const CLI::App& app) {
  if (argc < 2) {
    std::fprintf(stderr, "zovik: a command is needed: %s (zovik help shows them)\n", command_list);
    return usage_error;
  }
  const std::string first = argv[1];
  // Left to CLI11, which raises these as exceptions during the parse; parse_command_line turns
  // them into status 0.
  if (first == "--help" || first == "-h" || first == "--version") return std::nullopt;
  if (first == "help") {
    if (argc == 2) {
      std::fputs(app.help().c_str(), stdout);
      return 0;
    }
    try {
      // get_subcommand throws OptionNotFound for a name that is no subcommand, which the handler
      // below turns into the message for unknown commands. The program's name is passed along so
      // that the usage line reads "zovik encode" and not "encode" alone. Words after the command's
      // name are not looked at.
      std::fputs(app.get_subcommand(argv[2])->help(app.get_name()).c_str(), stdout);
      return 0;
    } catch (const CLI::OptionNotFound&) {
      refuse_command_word(argv[2]);
      return usage_error;
    }
  }
  // The options that may stand first have been dealt with above, so whatever else begins with a
  // dash is refused here, with a hint at --version for -v and -V.
  if (!first.empty() && first[0] == '-') {
    const bool version_guess = first == "-v" || first == "-V";
    std::fprintf(stderr, "zovik: unknown option %s; %s\n", shown_name(first, stderr).c_str(),
                 version_guess ? "--version shows the version"
                               : "options come after the command (zovik help COMMAND shows them)");
    return usage_error;
  }
  // The empty filter asks for every subcommand declared. The overload without an argument lists
  // only those already parsed, which before the parse is none.
  for (const CLI::App* command : app.get_subcommands({}))
    if (command->get_name() == first) return std::nullopt;
  refuse_command_word(first);
  return usage_error;
}

}  // namespace

std::optional<settings> parse_command_line(int argc, char** argv, int* status) {
  settings chosen;
  // Set before the options are bound, so that --jobs replaces it only when given.
  chosen.jobs = processors();
  CLI::App app{"zovik: compresses WAVE and other sound files to .zk7 and back (8-bit mono)", "zovik"};
  app.set_version_flag("--version", std::string("zovik ") + zovik_version());
  app.require_subcommand(1);
  app.footer("zovik help COMMAND (or zovik COMMAND --help) shows the options of one command.");

  CLI::App* encode = app.add_subcommand("encode", "compress each FILE to FILE.zk7 (- reads standard input)");
  // Several subcommands bind the same fields of chosen. They do not disturb each other, because
  // exactly one subcommand is accepted and only its options are written.
  add_output_options(*encode, chosen);
  CLI::Option* window =
      encode->add_option("-w,--window", chosen.window_size, "DCT window size, 1 to 256 (default 256)")
          ->type_name("N")
          ->check(decimal)
          ->check(CLI::Range(1u, 256u));
  encode->add_flag("--best", chosen.best,
                   "tuned encoder: the default encoder's size, about 2 dB less noise (window size chosen per file "
                   "unless -w is given)");
  CLI::Option* lambda =
      encode->add_option("--lambda", chosen.lambda,
                         "tuned encoder at a fixed trade-off: X is the squared error worth one bit, larger X gives "
                         "smaller files (4 is near the default size; 0 to 1000)")
          ->type_name("X")
          ->check(decimal_fraction)
          ->check(CLI::Range(0.0, 1000.0));
  CLI::Option* quality =
      encode->add_option("--quality", chosen.quality,
                         "tuned encoder at a fixed quality level: 0 (smallest) to 10 (closest), each level halving "
                         "lambda (the default size lies between 5 and 6 on speech)")
          ->type_name("Q")
          ->check(decimal_fraction)
          ->check(CLI::Range(0.0, 10.0));
  CLI::Option* bitrate = encode->add_option("--bitrate", chosen.bitrate,
                                            "tuned encoder aiming at KBPS kilobits per second (0.1 to 1000; within "
                                            "about 2% on inputs longer than 10 s)")
                             ->type_name("KBPS")
                             ->check(decimal_fraction)
                             ->check(CLI::Range(0.1, 1000.0));
  // In CLI11 an exclusion holds in both directions, so these three calls cover all three pairs.
  lambda->excludes(quality)->excludes(bitrate);
  quality->excludes(bitrate);
  CLI::Option* tune = encode->add_option("--tune", chosen.tune,
                                         "what the tuned encoder counts as noise: perceptual (the default: by how "
                                         "audible it is) or snr (every error alike, for the highest SNR)")
                          ->type_name("perceptual|snr")
                          ->check(CLI::IsMember({"perceptual", "snr"}));
  encode->add_option("--rate", chosen.rate, "resample to HZ before encoding (1 to 65535)")
      ->type_name("HZ")
      ->check(decimal)
      ->check(CLI::Range(std::uint32_t{1}, highest_rate));
  encode->add_flag("--normalize", chosen.normalize,
                   "scale to full range first (reads the input twice; a pipe is held in a temporary file)");
  // CLI11 keeps a reference to this string and fills it during the parse, so it has to live in
  // this function and not in the helper that adds the option.
  std::string raw_text;
  CLI::Option* raw = add_input_layout_options(*encode, chosen, raw_text);
  add_batch_options(*encode, chosen);
  add_files(*encode, chosen, "sound files: WAVE, FLAC, AIFF, Ogg and whatever else libsndfile reads");

  CLI::App* decode = app.add_subcommand("decode", "decompress each FILE.zk7 to FILE.wav (8-bit mono)");
  add_output_options(*decode, chosen);
  decode->add_flag("--strict", chosen.strict, "fail a stream that ends early, leaving no output");
  add_batch_options(*decode, chosen);
  add_files(*decode, chosen, ".zk7 files");

  CLI::App* info = app.add_subcommand("info", "show the rate, length, window size and bit rate of .zk7 files");
  info->add_flag("--json", chosen.json, "one JSON object per file and line, for scripts");
  add_files(*info, chosen, ".zk7 files");

  CLI::App* test = app.add_subcommand("test", "check that .zk7 files are complete");
  test->add_flag("-q,--quiet", chosen.quiet, "print nothing for complete files");
  // Fills the field that encode and decode use for the record they write; here it names a record
  // to read.
  test->add_option("--checksums", chosen.checksums,
                   "also check every file FILE lists (as sha256sum writes it): missing, changed in size or digest, "
                   "or a cut stream")
      ->type_name("FILE");
  add_input_list_options(*test, chosen);
  add_files(*test, chosen, ".zk7 files");

  // Has to come after all subcommands are declared and before the parse: the help texts and the
  // list of known commands are taken from app.
  if (const std::optional<int> answered = answer_first_word(argc, argv, app)) {
    *status = *answered;
    return std::nullopt;
  }
  try {
    app.parse(argc, argv);
    // Calling needs() for each of the four options would demand all of them at once, where any one
    // will do. Thrown as a CLI11 error, it is printed and given its status by the handler below,
    // like the parser's own.
    if (tune->count() > 0 && !chosen.tuned()) throw CLI::ValidationError("--tune", "needs the tuned encoder: --best, --lambda, --quality or --bitrate");
  } catch (const CLI::ParseError& error) {
    // Help and version requests arrive here as exceptions too: exit prints them and returns 0.
    // CLI11's various other codes all become 2.
    const int code = app.exit(error);
    *status = code == 0 ? 0 : usage_error;
    return std::nullopt;
  }
  // The value alone cannot show whether -w was given, since someone may ask for the very size that
  // is the default.
  chosen.window_given = window->count() > 0;
  if (!take_raw_layout(raw, raw_text, chosen) || !check_combinations(chosen)) {
    *status = usage_error;
    return std::nullopt;
  }
  // Must precede batch_choices_agree, which reads the action to decide whether a missing FILE is
  // allowed.
  if (encode->parsed()) chosen.what = action::encode;
  if (decode->parsed()) chosen.what = action::decode;
  if (info->parsed()) chosen.what = action::info;
  if (test->parsed()) chosen.what = action::test;
  if (!batch_choices_agree(chosen)) {
    *status = usage_error;
    return std::nullopt;
  }
  return chosen;
}

}  // namespace zovik::command
