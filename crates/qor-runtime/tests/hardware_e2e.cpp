// End-to-end hardware tests of the Q760 runtime stack. Each test starts a
// runner executable that drives the card and passes when the runner succeeds.
// All are ignored by default: they need exclusive access to a physical card.
#include <array>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "hardware_e2e_spans.hpp"
#include "qor/run_suite.hpp"
#include "runner_launch.hpp"

namespace {

using qor_runtime::launch_and_check;

// launch_and_check returns only when the runner exits with code 0 and panics otherwise, so the
// tests need no checks of their own. It also holds the card's lock for the whole launch, so tests
// started in parallel take turns.
void generated_compute_exchange_graph_runs_end_to_end() {
    // "{status}" is plain text here, not a format field: launch_and_check replaces it with, for
    // example, "exit status: 1".
    launch_and_check("qor-hardware-e2e", {}, "launch single-threaded Q760 test runner",
                     "Q760 test runner failed with {status}");
}

// With no settings the runner gets the suite's environment unchanged, so any QOR_HOST_TEST_
// variable set for the suite reaches it too.
void generated_host_exchange_graph_runs_end_to_end() {
    launch_and_check("qor-host-e2e", {}, "launch Q760 host exchange test runner",
                     "Q760 host test runner failed with {status}");
}

void generated_multi_epoch_host_exchange_runs_end_to_end() {
    // The same executable as the plain host exchange test; only these variables tell the runs
    // apart. Each replaces a variable of the same name in the suite's environment.
    launch_and_check("qor-host-e2e",
                     {{"QOR_HOST_TEST_EXCHANGE", "1"}, {"QOR_HOST_TEST_BYTES", "2048"}},
                     "launch multi-epoch Q760 host exchange test runner",
                     "Q760 multi-epoch host exchange test runner failed with {status}");
}

void generated_remote_tile_h2d_and_d2h_run_end_to_end() {
    launch_and_check("qor-host-e2e",
                     {{"QOR_HOST_TEST_TILE", "1471"}, {"QOR_HOST_TEST_BYTES", "8192"}},
                     "launch remote-tile Q760 H2D/D2H test runner",
                     "Q760 remote H2D/D2H test runner failed with {status}");
}

void generated_remote_tile_d2h_runs_end_to_end() {
    // Tile and byte count match the H2D and D2H test above; QOR_HOST_TEST_REMOTE_D2H is the one
    // setting that differs.
    launch_and_check("qor-host-e2e",
                     {{"QOR_HOST_TEST_REMOTE_D2H", "1"},
                      {"QOR_HOST_TEST_TILE", "1471"},
                      {"QOR_HOST_TEST_BYTES", "8192"}},
                     "launch remote-tile Q760 D2H test runner",
                     "Q760 remote D2H test runner failed with {status}");
}

// One run of the randomized runner per seed, in order; the first failing seed ends the test.
void randomized_exchange_graphs_run_end_to_end() {
    // Fixed seeds, so a failure can be repeated with the same value.
    constexpr std::array<std::uint64_t, 3> seeds = {
        0x514f522d53544143,  // "QOR-STAC" as a big-endian integer
        0x6a09e667f3bcc909,
        0xbb67ae8584caa73b,
    };
    // Each launch takes the card's lock anew, so another process waiting for the card may get it
    // between two seeds.
    for (const std::uint64_t seed : seeds) {
        // Hexadecimal with the 0x prefix, as in "0x6a09e667f3bcc909". The setting only views this
        // string, so it must outlive the call.
        const std::string seed_text = fmt::format("{:#x}", seed);
        // The doubled braces come out of fmt::format as "{status}", left for launch_and_check to
        // fill: "failed for seed 0x6a09e667f3bcc909 with signal: 9 (SIGKILL)".
        launch_and_check(
            "qor-randomized-e2e", {{"QOR_RANDOM_SEED", seed_text}},
            "launch randomized Q760 exchange test runner",
            fmt::format("Q760 randomized exchange test failed for seed {} with {{status}}",
                        seed_text));
    }
}

constexpr const char* ignore_reason = "requires exclusive access to a physical Q760";

// The source path is fixed to this file, so `span` must give a position in it.
qor::TestCase hardware_test(const char* name, qor_spans::Span span, qor::TestBody body) {
    return {qor::TestMeta{
                .name = name,
                .ignored = true,
                .ignore_message = ignore_reason,
                .source_path = "crates/qor-runtime/tests/hardware_e2e.cpp",
                .start_line = span.start_line,
                .start_col = span.start_col,
                .end_line = span.end_line,
                .end_col = span.end_col,
                .panic_expectation = qor::PanicExpectation::none(),
                .kind = qor::TestKind::integration,
            },
            body};
}

// Uses one identifier as the reported name, the span constant in qor_spans and the function, so
// renaming a test without its span fails to compile.
#define QOR_HARDWARE_TEST(name) hardware_test(#name, qor_spans::name, &name)

// In ascending byte order of the names.
const std::array<qor::TestCase, 6> test_table = {
    QOR_HARDWARE_TEST(generated_compute_exchange_graph_runs_end_to_end),
    QOR_HARDWARE_TEST(generated_host_exchange_graph_runs_end_to_end),
    QOR_HARDWARE_TEST(generated_multi_epoch_host_exchange_runs_end_to_end),
    QOR_HARDWARE_TEST(generated_remote_tile_d2h_runs_end_to_end),
    QOR_HARDWARE_TEST(generated_remote_tile_h2d_and_d2h_run_end_to_end),
    QOR_HARDWARE_TEST(randomized_exchange_graphs_run_end_to_end),
};

}  // namespace

int main(int argc, char** argv) {
    qor::start_process();
    // Reaching the end of main means exit status 0, so any other status has to be set before
    // run_suite returns.
    qor::run_suite(test_table, qor::process_arguments(argc, argv));
}
