// How many tests run at once when the command line does not say.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/io_error.hpp"

namespace qor {

//! QOR_TEST_THREADS when set (a value that is not a positive integer panics;
//! a value that is not valid UTF-8 counts as unset), else the processors this
//! process may use, else 1. Never 0; applies the rule afresh on every call.
std::size_t default_thread_count();

//! QOR_TEST_THREADS alone, as `default_thread_count` reads it (panicking on a
//! value that is not a positive integer); nothing when it is unset.
std::optional<std::size_t> thread_count_setting();

//! The processors this process may use, else 1: `default_thread_count`
//! without the setting.
std::size_t processor_thread_count();

//! The processors this process may run on (its affinity mask, else the online
//! count), limited by the control-group quota read below `root`.
IoResult<std::size_t> available_processors(const std::filesystem::path& root = "/");

}  // namespace qor
