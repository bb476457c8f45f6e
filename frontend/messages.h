// The front end's own texts, as the programs print them.
#pragma once

#include <cstdio>

namespace zovik {

// The two deliverables: the same program, built for 8086-class PCs (ZOVIK401)
// and for the 80386 (ZOVIK402). They differ only in their banner.
enum class deliverable { zovik401, zovik402 };

void print_banner(deliverable which);
void print_usage(std::FILE* stream);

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

}  // namespace zovik
