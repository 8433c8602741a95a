#include "report/stdout_output.hpp"

#include "core/fd_output.hpp"

namespace qor {

IoStatus StdoutOutput::write_all(std::string_view bytes) {
    return write_all_fd(1, bytes);
}

}  // namespace qor
