/*
 * write_all only adds to held_, so failures surface from flush.
 */
#include "report/stdout_output.hpp"

namespace qor {

IoStatus StdoutOutput::write_all(std::string_view bytes) {
    held_.add(bytes);
    return {};
}

IoStatus StdoutOutput::flush() {
    return held_.flush();
}

}  // namespace qor
