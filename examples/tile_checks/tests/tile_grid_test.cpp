// Tests of the grid arithmetic, in the suite `grid`: a fixture gives each
// test a fresh grid of the card's size, and a table of values checks each
// corner as a test of its own.
#include <cstdint>

#include "qor/qor.hpp"
#include "tile_grid.hpp"

namespace grid {

// Set-up is the constructor (a destructor would be the tear-down).
struct CardGrid : qor::Fixture {
    TileGrid grid{4, 368};
};

QOR_FIXTURE_TEST(CardGrid, counts_every_tile) {
    QOR_CHECK_EQ(grid.tile_count(), 1472u);
}

QOR_FIXTURE_TEST(CardGrid, positions_round_trip) {
    for (std::uint32_t tile = 0; tile < grid.tile_count(); ++tile) {
        QOR_CHECK_EQ(grid.tile_at(grid.position_of(tile)), tile, "for tile {}", tile);
    }
}

QOR_FIXTURE_TEST(CardGrid, tile_outside_the_grid_is_refused,
                 .should_panic = "tile outside the grid") {
    (void)grid.position_of(1472);
}

struct Corner {
    std::uint32_t tile;
    TilePosition position;
};

// One test per row of the table: grid::corners_sit_where_expected/top_left, ...
QOR_FIXTURE_VALUE_TEST(CardGrid, corners_sit_where_expected, corner,
                       qor::table<Corner>({{"top_left", {0, {0, 0}}},
                                           {"top_right", {367, {0, 367}}},
                                           {"bottom_left", {1104, {3, 0}}},
                                           {"bottom_right", {1471, {3, 367}}}})) {
    QOR_CHECK_EQ(grid.position_of(corner.tile), corner.position);
}

}  // namespace grid
