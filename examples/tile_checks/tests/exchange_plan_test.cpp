// Tests that need more than the grid. They stand in a namespace, so their
// names start with it: `exchange::last_tile_sits_in_the_last_row`.
#include "qor/qor.hpp"
#include "tile_grid.hpp"

namespace exchange {

QOR_TEST(last_tile_sits_in_the_last_row) {
    const TilePosition last = TileGrid(4, 368).position_of(1471);
    QOR_CHECK_EQ(last.row, 3);
    QOR_CHECK_EQ(last.column, 367);
}

QOR_TEST(grid_fills_its_share_of_the_card) {
    const double share = TileGrid(4, 368).tile_count() / 1472.0;
    QOR_EXPECT_NEAR(share, 1.0, 1e-9);
}

QOR_TEST(exchange_reaches_every_tile, .ignore = "requires a physical Q760",
         .kind = qor::TestKind::integration) {
    QOR_CHECK(false, "no card on this machine");
}

}  // namespace exchange
