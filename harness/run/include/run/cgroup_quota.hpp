// The processor quota of the control group this process runs in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

namespace qor {

//! The quota in whole processors (fractions dropped), the smallest one set at
//! any level from the process's group up to the hierarchy's mount point;
//! nothing when no level sets one or the files are missing or malformed.
//! Handles control groups version 1 and 2. All paths are read below
//! `root` ("/proc/self/cgroup" becomes `root`/proc/self/cgroup), so that tests
//! can supply a tree of their own.
std::optional<std::size_t> cpu_quota(const std::filesystem::path& root = "/");

}  // namespace qor
