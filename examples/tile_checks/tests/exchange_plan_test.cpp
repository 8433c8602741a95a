// Tests that need more than the grid.
#include "qor/check.hpp"
#include "qor/test.hpp"
#include "tile_grid.hpp"

QOR_TEST(last_tile_sits_in_the_last_row) {
    const TilePosition last = TileGrid(4, 368).position_of(1471);
    QOR_CHECK_EQ(last.row, 3);
    QOR_CHECK_EQ(last.column, 367);
}

QOR_TEST(exchange_reaches_every_tile, .ignore = "requires a physical Q760",
         .kind = qor::TestKind::integration) {
    QOR_CHECK(false, "no card on this machine");
}
