// Tests of the grid arithmetic.
#include "tile_grid.hpp"
#include "qor/qor.hpp"

QOR_TEST(grid_counts_every_tile) {
    QOR_CHECK_EQ(TileGrid(4, 368).tile_count(), 1472);
}

QOR_TEST(positions_round_trip) {
    const TileGrid grid(4, 368);
    for (std::uint32_t tile = 0; tile < grid.tile_count(); ++tile) {
        QOR_CHECK_EQ(grid.tile_at(grid.position_of(tile)), tile, "for tile {}", tile);
    }
}

QOR_TEST(tile_outside_the_grid_is_refused, .should_panic = "tile outside the grid") {
    (void)TileGrid(4, 368).position_of(1472);
}

QOR_TEST(corners_sit_where_expected) {
    const TileGrid grid(4, 368);
    // Each corner is checked even when an earlier one is wrong.
    QOR_EXPECT_EQ(grid.position_of(0), (TilePosition{0, 0}));
    QOR_EXPECT_EQ(grid.position_of(367).column, 367u);
    QOR_EXPECT_EQ(grid.position_of(1104).row, 3u);
    QOR_CHECK_THROWS_AS(grid.position_of(5000), std::out_of_range);
}
