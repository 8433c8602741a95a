// The size of the system's memory pages.
#pragma once

#include <cstddef>

namespace qor {

//! The system's page size in bytes, looked up once per process.
std::size_t page_size();

//! `size` rounded up to whole pages; the caller keeps it at least a page below SIZE_MAX.
std::size_t whole_pages(std::size_t size);

}  // namespace qor
