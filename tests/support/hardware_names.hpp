// The hardware suite's test names in table order, and the reason they are ignored.
#pragma once

#include <string>
#include <vector>

namespace qor_test {

inline const std::vector<std::string> hardware_test_names = {
    "generated_compute_exchange_graph_runs_end_to_end",
    "generated_host_exchange_graph_runs_end_to_end",
    "generated_multi_epoch_host_exchange_runs_end_to_end",
    "generated_remote_tile_d2h_runs_end_to_end",
    "generated_remote_tile_h2d_and_d2h_run_end_to_end",
    "randomized_exchange_graphs_run_end_to_end",
};

inline constexpr const char* hardware_ignore_reason =
    "requires exclusive access to a physical Q760";

}  // namespace qor_test
