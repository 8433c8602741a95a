// The code under test: tiles of a card laid out row by row on a grid.
#pragma once

#include <cstdint>
#include <stdexcept>

struct TilePosition {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    bool operator==(const TilePosition&) const = default;
};

class TileGrid {
  public:
    TileGrid(std::uint32_t rows, std::uint32_t columns) : rows_(rows), columns_(columns) {}

    std::uint32_t tile_count() const { return rows_ * columns_; }

    TilePosition position_of(std::uint32_t tile) const {
        if (tile >= tile_count())
            throw std::out_of_range("tile outside the grid");
        return {tile / columns_, tile % columns_};
    }

    std::uint32_t tile_at(TilePosition position) const {
        return position.row * columns_ + position.column;
    }

  private:
    std::uint32_t rows_;
    std::uint32_t columns_;
};
