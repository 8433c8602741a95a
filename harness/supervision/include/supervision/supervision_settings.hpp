// Whether a run is supervised, and its per-test time limit, from the environment.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

namespace qor {

struct SupervisionSettings {
    //! The tests run in a child process that the run's process supervises.
    bool supervised = false;
    //! How long a supervised test may run before it fails.
    std::optional<std::chrono::seconds> time_limit;
};

//! QOR_TEST_ISOLATION and QOR_TEST_TIMEOUT as settings, or the error line
//! (ending in a newline) that refuses them: a value that is not one, or a
//! time limit without supervision, which cannot end a test's thread safely.
std::variant<SupervisionSettings, std::string> read_supervision_settings();

}  // namespace qor
