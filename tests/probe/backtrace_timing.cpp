// Measures how long a short backtrace takes to produce: the first one of the
// process (which loads the debugging information) and later ones.
//   backtrace_timing [repetitions]
// Prints the figures; a measurement to run by hand, not a test.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "panic/backtrace.hpp"
#include "panic/backtrace_markers.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the text, as a capture buffer would, so that formatting is measured too.
class DiscardingDestination final : public qor::ReportDestination {
  public:
    qor::IoStatus write(std::string_view bytes) override {
        bytes_ += bytes.size();
        return {};
    }
    std::size_t bytes() const { return bytes_; }

  private:
    std::size_t bytes_ = 0;
};

double micros(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// One short backtrace from a stack shaped like a panicking test's: the body
// under the start marker, the report inside the end marker.
__attribute__((noinline)) double timed_backtrace() {
    double elapsed = 0;
    auto report = [&elapsed] {
        DiscardingDestination destination;
        const Clock::time_point start = Clock::now();
        (void)qor::write_backtrace(destination, qor::BacktraceMode::short_);
        elapsed = micros(Clock::now() - start);
        if (destination.bytes() == 0)
            std::abort();  // nothing was written: the figure would mean nothing
    };
    auto body = [&report] { qor::end_short_backtrace(report); };
    qor::begin_short_backtrace(body);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const double first = timed_backtrace();
    std::vector<double> later;
    for (int i = 0; i < repetitions; ++i)
        later.push_back(timed_backtrace());
    std::sort(later.begin(), later.end());
    double total = 0;
    for (const double value : later)
        total += value;
    fmt::print(
        "first: {:.1f} us\nlater ({} runs): median {:.1f} us, mean {:.1f} us, max {:.1f} us\n",
        first, repetitions, later[later.size() / 2], total / static_cast<double>(later.size()),
        later.back());
    return 0;
}
