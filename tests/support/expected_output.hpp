// What the tests expect a run to write: the run's own text with the same
// placeholders the golden files use, and the pieces reports are made of.
#pragma once

#include <string>
#include <string_view>

namespace qor_test {

//! How `normalised` treats "FILE:LINE:COLUMN:" at the end of a line.
enum class SourcePlaces {
    exact,                     //!< left as written
    without_columns,           //!< "FILE:12:<col>:" (columns differ between compilers)
    without_lines_and_columns  //!< "FILE:<line>:<col>:" (places move with each edit)
};

//! Substitutions some tests need beyond the golden files' own.
struct ExtraNormalisation {
    SourcePlaces source_places = SourcePlaces::exact;
    //! Each line a simulated runner prints ("qor-NAME-e2e: ...") becomes "<runner>".
    bool runner_lines = false;
};

//! Source places with their columns hidden, lines kept.
inline constexpr ExtraNormalisation hide_columns{.source_places = SourcePlaces::without_columns};
//! Source places with their lines and columns hidden.
inline constexpr ExtraNormalisation hide_places{.source_places =
                                                    SourcePlaces::without_lines_and_columns};
//! Lines the simulated runners print hidden.
inline constexpr ExtraNormalisation hide_runner_lines{.runner_lines = true};

//! `text` with exactly the substitutions of tests/golden/normalise.sed (thread
//! ids become "(<tid>)", wall times "finished in <seconds>s" and
//! "\"exec_time\": <seconds>") followed by the chosen extra ones.
std::string normalised(const std::string& text, ExtraNormalisation extra = {});

//! "FILE:<line>:<col>": a source place as normalised without lines and columns.
std::string some_place_in(const std::string& file);

//! A panic report as normalised: "\nthread 'THREAD' (<tid>) panicked at PLACE:\nMESSAGE\n".
std::string panic_report(const std::string& thread, const std::string& place,
                         const std::string& message);

//! A failed check's record as normalised:
//! "\nthread 'THREAD' (<tid>) failed a check at PLACE:\nMESSAGE\n".
std::string check_failure_report(const std::string& thread, const std::string& place,
                                 const std::string& message);

//! The note that ends the first panic report of a run without backtraces.
inline constexpr const char* backtrace_note =
    "note: run with `QOR_BACKTRACE=1` environment variable to display a backtrace\n";

//! The line that opens a failed test's captured output in the readable report.
std::string captured_output_header(const std::string& test);

//! Whether `part` occurs in `text`.
bool contains(std::string_view text, std::string_view part);

}  // namespace qor_test
