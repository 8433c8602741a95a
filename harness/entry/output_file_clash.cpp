/*
 * Compares two optional output paths in up to three steps, by text, by resolved path and by inode,
 * and the first match makes the error message.
 */
#include "entry/output_file_clash.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "core/settings.hpp"

namespace qor {
namespace {

// Catches hard links, whose resolved paths differ; an inode number is unique only within its
// device, so both must match.
bool same_existing_file(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // A file that does not exist yet (or cannot be looked at) is compared by path only.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The files need not exist yet: `/tmp/./a.log` and `/tmp/a.log` resolve alike. A path that fails
// to resolve counts as different.
bool same_resolved_path(const std::string& a, const std::string& b) {
    std::error_code a_error;
    std::error_code b_error;
    const std::filesystem::path resolved_a = std::filesystem::weakly_canonical(a, a_error);
    const std::filesystem::path resolved_b = std::filesystem::weakly_canonical(b, b_error);
    return !a_error && !b_error && resolved_a == resolved_b;
}

}  // namespace

std::optional<std::string> output_file_clash(const std::optional<std::string>& log_path,
                                             const std::optional<std::string>& report_path) {
    if (!log_path || !report_path)
        return std::nullopt;
    // Equal text settles it without a file system lookup, so identical paths clash even where
    // resolving them would fail.
    if (*log_path != *report_path && !same_resolved_path(*log_path, *report_path) &&
        !same_existing_file(*log_path, *report_path))
        return std::nullopt;
    return fmt::format("{} `{}` and --logfile `{}` name the same file",
                       settings::xml_output_file.name, *report_path, *log_path);
}

}  // namespace qor
