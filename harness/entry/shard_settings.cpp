/*
 * Turns the shard settings into an optional Shard for the run, or into an error whose message the
 * caller prints before exiting. shard_for_run reads the total and the index and leaves checking
 * them to shard_from_settings, which touches no file. Only when that check gives no error is the
 * status file, if one is set, created or touched, so a refused pair of settings leaves it alone.
 */
#include "entry/shard_settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "core/io_error.hpp"
#include "core/safe_open.hpp"

namespace qor {
namespace {

ShardSettingError set_without(std::string_view set, std::string_view missing) {
    return {fmt::format("{} is set but {} is not", set, missing)};
}

// Creates the file, or only updates its times when it exists: its content is
// not the harness's to change.
IoStatus create_or_touch(const std::string& path) {
    IoResult<int> opened = open_checked(path, O_WRONLY | O_CREAT, 0666, ExpectedFile::regular,
                                        settings::shard_status_file.name);
    if (!opened)
        return opened.error();
    const int fd = *opened;
    // Null times mean now for both stamps; opening an existing file with O_CREAT would leave them
    // as they were.
    if (::futimens(fd, nullptr) != 0) {
        // Taken before close, which may overwrite errno.
        const IoError error = IoError::last_os_error();
        (void)::close(fd);
        return error;
    }
    // close is not retried on EINTR: the descriptor is released either way on Linux.
    if (::close(fd) != 0 && errno != EINTR)
        return IoError::last_os_error();
    return {};
}

}  // namespace

ShardReading shard_from_settings(const SettingValue<std::size_t>& total,
                                 const SettingValue<std::size_t>& index) {
    // `text` tells whether a setting is present, `value` whether it could be read as a number.
    // Neither present means an unsharded run, not an error.
    if (!total.text && !index.text)
        return std::optional<Shard>{};
    if (!index.text)
        return set_without(settings::total_shards.name, settings::shard_index.name);
    if (!total.text)
        return set_without(settings::shard_index.name, settings::total_shards.name);
    if (!total.value || *total.value == 0) {
        return ShardSettingError{fmt::format("{} is `{}`, should be a positive integer",
                                             settings::total_shards.name, *total.text)};
    }
    // Indexes start at 0: with a total of 3, 0 to 2 pass and 3 is refused.
    if (!index.value || *index.value >= *total.value) {
        return ShardSettingError{fmt::format("{} is `{}`, should be a number less than {} ({})",
                                             settings::shard_index.name, *index.text,
                                             settings::total_shards.name, *total.value)};
    }
    return std::optional<Shard>{Shard{.index = *index.value, .total = *total.value}};
}

ShardReading shard_for_run() {
    ShardReading shard = shard_from_settings(read_setting(settings::total_shards),
                                             read_setting(settings::shard_index));
    if (std::holds_alternative<ShardSettingError>(shard))
        return shard;
    // Reached without a shard too, since an empty optional is no error.
    if (const auto status_file = read_setting(settings::shard_status_file).text) {
        if (const IoStatus touched = create_or_touch(*status_file); !touched) {
            return ShardSettingError{fmt::format("{} is `{}`, which cannot be created: {}",
                                                 settings::shard_status_file.name, *status_file,
                                                 touched.error().describe())};
        }
    }
    return shard;
}

}  // namespace qor
