// What a supervised child writes to its standard output and error itself
// (a test body writing to the descriptors, the processes a test starts, a
// panic report without capture) goes into memory files that the parent
// copies to its own standard output and error.
//
// The child never waits for the parent: it notes in its messages how far the
// files had grown when the events that follow happened, and the parent copies
// the bytes up to there before it reports those events. A test's own writes
// so land after its name and before its result, as in an unsupervised run.
#pragma once

#include <cstdint>
#include <vector>

#include "core/io_error.hpp"

namespace qor {

//! How far a child's output files had grown, in bytes.
struct OutputSizes {
    std::uint64_t standard_output = 0;
    std::uint64_t standard_error = 0;
    bool operator==(const OutputSizes&) const = default;
};

//! The output files of one child, on the parent's side: made before the
//! child starts, closed with this object.
class ChildOutputFiles {
  public:
    //! Makes the files. When this process's standard output and error are
    //! the same file (a terminal, or `2>&1`), the child gets one file for
    //! both, so that the order of its writes to the two is kept.
    static IoResult<ChildOutputFiles> create();

    ChildOutputFiles(ChildOutputFiles&& other) noexcept;
    ChildOutputFiles& operator=(ChildOutputFiles&& other) = delete;
    ChildOutputFiles(const ChildOutputFiles&) = delete;
    ChildOutputFiles& operator=(const ChildOutputFiles&) = delete;
    ~ChildOutputFiles();

    //! The descriptor the child gets as its standard output (close-on-exec).
    int standard_output() const { return files_.front().fd; }
    //! The same for standard error; the same descriptor when they are shared.
    int standard_error() const { return files_.back().fd; }

    //! How far the files have grown.
    IoResult<OutputSizes> sizes() const;
    //! Copies what the child wrote up to `sizes` and was not copied yet.
    IoStatus copy_up_to(OutputSizes sizes);

  private:
    struct File {
        int fd = -1;
        int destination = 1;
        std::uint64_t copied = 0;
        //! Bytes before this offset have been given back to the system.
        std::uint64_t released = 0;
    };
    explicit ChildOutputFiles(std::vector<File> files) : files_(std::move(files)) {}
    //! Gives the copied bytes of `file` back to the system once enough have gathered.
    static IoStatus release_copied(File& file);

    std::vector<File> files_;
};

//! The sizes of the files behind `standard_output_file` and
//! `standard_error_file` (the child's own descriptors of them).
IoResult<OutputSizes> output_sizes(int standard_output_file, int standard_error_file);

}  // namespace qor
