// The front end's own texts, as the programs print them.
#pragma once

#include <cstdio>

namespace zovik {

// The two deliverables: the same program, built for 8086-class PCs (ZOVIK401)
// and for the 80386 (ZOVIK402). They differ only in their banner.
enum class deliverable { zovik401, zovik402 };

void print_banner(deliverable which);
void print_usage(std::FILE* stream);

// Writes `text` on the error stream, standard output flushed first so that
// a log of both streams reads in the order the run printed its texts.
void report(const char* text);
// The same with one number or name put into a format.
void report(const char* format, const char* name);
void report(const char* format, int value);

inline constexpr const char* bad_parameter_message = "Bad parameter  - type ZOVIK h for help.\n";
inline constexpr const char* no_files_message = "No input/output files given.\n";
inline constexpr const char* input_open_message = "Error opening input file: %s\n";
inline constexpr const char* output_open_message = "Error opening output file: %s\n";
inline constexpr const char* same_file_message = "Error: input and output are the same file: %s\n";
inline constexpr const char* parameter_count_message = "Bad number of parameters.\n";
inline constexpr const char* window_announcement = "Assuming DCT window size = %4.0f\n";
inline constexpr const char* compressing_message = "Compressing .wav to .zk7...\n";
inline constexpr const char* decompressing_message = "Decompressing .zk7 to .wav...\n";
inline constexpr const char* done_message = "Done!\n";
inline constexpr const char* write_error_message = "Error writing output file.\n";
inline constexpr const char* read_error_message = "Error reading input file.\n";
inline constexpr const char* too_many_names_message = "Too many file names given.\n";
inline constexpr const char* no_memory_message = "No memory.\n";

// The codec's own texts.
inline constexpr const char* bad_wave_message = "Bad .wav header => exiting.\n";
inline constexpr const char* samples_processed_heading = "Samples processed:\n";
inline constexpr const char* samples_generated_heading = "Samples generated:\n";
inline constexpr const char* zk7_header_message = "Error reading .zk7 header.\n";
inline constexpr const char* not_zk7_message = "The input file format is invalid (not .zk7)\n";
inline constexpr const char* window_refusal_message = "DCT window size = %d greater than 256\n - format not supported.\n";

}  // namespace zovik
