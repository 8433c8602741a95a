// Tests over types: labels as the compiler writes them, a label of the
// suite's own, and a fixture template given each type.
#include <cstdint>
#include <string>
#include <vector>

#include "qor/check.hpp"
#include "qor/type_test.hpp"

namespace typed {

struct TileId {
    std::uint32_t value = 0;
    bool operator==(const TileId&) const = default;
};

}  // namespace typed

template <>
std::string qor::type_label<typed::TileId>() {
    return "tile_id";
}

namespace typed {
namespace {

using defaults = qor::types<int, unsigned int, double, TileId>;
using containers = qor::types<std::vector<int>, std::string>;

template <class Container>
struct Filled {
    Container container{};
    Filled() { container.resize(3); }
};

}  // namespace

QOR_TYPE_TEST(default_equals_copy, T, defaults) {
    const T value{};
    const T copy = value;
    QOR_CHECK(copy == value);
}

QOR_FIXTURE_TYPE_TEST(Filled, fixture_per_type, Container, containers) {
    QOR_CHECK_EQ(this->container.size(), 3u);
}

QOR_TYPE_TEST(one_type_list, T, qor::types<char>) {
    QOR_CHECK_EQ(sizeof(T), 1u);
}

}  // namespace typed
