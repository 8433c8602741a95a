// Micro-benchmarks of hot pieces of the harness.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "cli/help_layout.hpp"
#include "cli/option_table.hpp"
#include "cli/selection.hpp"
#include "panic/test_context.hpp"
#include "qor/print.hpp"
#include "report/json_text.hpp"
#include "report/junit_text.hpp"

namespace {

// Standard output pointed at /dev/null for the life of the object.
class QuietOutput {
  public:
    // The copy of descriptor 1 is taken before dup2 replaces it, because dup2 closes its target
    // and nothing else here could bring the old output back.
    QuietOutput() : saved_(::dup(1)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // The checks short-circuit: without a saved copy or an open /dev/null, dup2 is not tried
        // and descriptor 1 stays as it was.
        ok_ = saved_ >= 0 && null >= 0 && ::dup2(null, 1) == 1;
        if (null >= 0)
            (void)::close(null);
    }
    ~QuietOutput() {
        // -1 means the copy failed, so there is nothing to put back.
        if (saved_ >= 0) {
            (void)::dup2(saved_, 1);
            (void)::close(saved_);
        }
    }
    // A copy would hold the same saved descriptor, and both destructors would restore and close
    // it.
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;
    bool ok() const { return ok_; }

  private:
    int saved_;
    bool ok_ = false;
};

// Text with what the escapers must handle: quotes, backslashes, control bytes, "]]>", UTF-8.
std::string mixed_text(std::size_t size) {
    const std::string pieces[] = {"plain words and numbers 12345 ",
                                  "\"quoted\" ",
                                  "back\\slash ",
                                  "tab\tline\n",
                                  "]]> ",
                                  "caf\xc3\xa9 ",
                                  "\x01\x1f "};
    // The fixed seed makes the text the same on every run, so timings of different builds compare
    // like with like.
    std::mt19937 random(7);
    std::string text;
    // Stops at the first length of at least `size`; the longest piece has 30 bytes, so the text
    // overshoots by 29 at most.
    while (text.size() < size)
        text += pieces[random() % std::size(pieces)];
    // Cuts the overshoot to the exact size. The cut can fall inside a piece, even between the two
    // bytes of the accented letter, so the text may end in incomplete UTF-8.
    text.resize(size);
    return text;
}

void print_capture_off(benchmark::State& state) {
    // Lives until the function returns, so the results the library prints afterwards go to the
    // real standard output.
    const QuietOutput quiet;
    if (!quiet.ok()) {
        state.SkipWithError("cannot point standard output at /dev/null");
        return;
    }
    for (auto _ : state)
        qor::print("tile {} answered\n", 1471);
}
BENCHMARK(print_capture_off);

void capture_check_off(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::capture_print("tile 1471 answered\n"));
}
BENCHMARK(capture_check_off);

void json_escape_1MiB(benchmark::State& state) {
    // Built before the loop, so generating the text is not timed.
    const std::string text = mixed_text(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::escape_json_text(text));
    // Counts input bytes, not the longer escaped output: 1,000 iterations count as 1,048,576,000
    // bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(json_escape_1MiB);

void cdata_1MiB(benchmark::State& state) {
    const std::string text = mixed_text(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::to_cdata(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(cdata_1MiB);

void shuffle_10000_names(benchmark::State& state) {
    std::vector<qor::TestCase> tests;
    for (int i = 0; i < 10'000; ++i) {
        // The body is null because this benchmark runs none of the tests.
        tests.push_back(
            {qor::TestMeta{.name = "module::tests::case_" + std::to_string(i)}, nullptr});
    }
    std::uint64_t seed = 0;
    for (auto _ : state) {
        // A new seed for each iteration, starting at 1. The vector is not rebuilt in between, so
        // each call starts from what the last one left.
        qor::shuffle_order(++seed, tests);
        benchmark::DoNotOptimize(tests.data());
    }
}
BENCHMARK(shuffle_10000_names);

void help_layout_all_options(benchmark::State& state) {
    for (auto _ : state) {
        // One iteration lays out the whole table, so the reported time is for all options together
        // and grows with the table.
        for (const qor::OptionSpec& option : qor::option_table()) {
            benchmark::DoNotOptimize(qor::option_row(option));
        }
    }
}
BENCHMARK(help_layout_all_options);

}  // namespace

BENCHMARK_MAIN();
