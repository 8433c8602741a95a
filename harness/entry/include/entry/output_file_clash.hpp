// The run's log file (--logfile) and report file (XML_OUTPUT_FILE) must be two
// files: written through two descriptors, one would overwrite the other.
#pragma once

#include <optional>
#include <string>

namespace qor {

//! The error message when `log_path` and `report_path` both name the same
//! file: the same path, the same path once "." and ".." and symbolic links
//! are resolved, or the same existing file (device and inode). Nothing
//! otherwise, and nothing when either is missing.
std::optional<std::string> output_file_clash(const std::optional<std::string>& log_path,
                                             const std::optional<std::string>& report_path);

}  // namespace qor
