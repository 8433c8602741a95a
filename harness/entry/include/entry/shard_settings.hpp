// The sharding protocol of the engines that split one run across processes:
// TEST_TOTAL_SHARDS and TEST_SHARD_INDEX say which share of the tests this
// process runs, and TEST_SHARD_STATUS_FILE asks for a file that tells the
// engine the protocol is understood.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/run_config.hpp"
#include "core/settings.hpp"

namespace qor {

//! Why the sharding variables cannot be followed: the text of an "error: " line.
struct ShardSettingError {
    std::string message;
};

//! The shard to run, nothing for a whole run, or why the variables are refused.
using ShardReading = std::variant<std::optional<Shard>, ShardSettingError>;

//! The shard that `total` and `index` (as read from TEST_TOTAL_SHARDS and
//! TEST_SHARD_INDEX) name. Neither set: no shard. Refused: one set without the
//! other, a total that is not a number of at least 1, an index that is not a
//! number below the total.
ShardReading shard_from_settings(const SettingValue<std::size_t>& total,
                                 const SettingValue<std::size_t>& index);

//! Reads the shard of this run from the environment and, when the values are
//! good and TEST_SHARD_STATUS_FILE is set, creates that file or updates its
//! time; a file that cannot be made is refused too.
ShardReading shard_for_run();

}  // namespace qor
