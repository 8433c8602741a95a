/*
 * Forwards bytes unchanged to the sink; append itself reports no failure.
 */
#include "report/plain_output.hpp"

namespace qor {

IoStatus PlainOutput::append(std::string_view bytes) {
    sink_.append(bytes);
    return {};
}

IoStatus PlainOutput::flush() {
    return sink_.flush();
}

}  // namespace qor
