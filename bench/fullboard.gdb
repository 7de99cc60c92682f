# Fills the board of a running colv (or colv-desktop) with the line-free five-colour pattern and stops its gravity step, for measuring it with a full board.
#
# The pattern is colour (column + 2 * row) mod 5: no two neighbours in a row,
# a column or a diagonal share a colour, so match resolution never clears
# anything and every frame draws 136 cells and the 3 piece blocks. Setting the
# gravity timer's last second far ahead ("the clock was set back") stops the
# piece from locking onto the full board, which would end the game and empty it.
set var $row = 0
while $row < 17
  set var $col = 0
  while $col < 8
    set var $k = ($col + 2 * $row) % 5
    if $k == 0
      set var tiles[$row][$col].color = WHITE
      set var tiles[$row][$col].r = 1
      set var tiles[$row][$col].g = 1
      set var tiles[$row][$col].b = 1
    end
    if $k == 1
      set var tiles[$row][$col].color = RED
      set var tiles[$row][$col].r = 1
      set var tiles[$row][$col].g = 0
      set var tiles[$row][$col].b = 0
    end
    if $k == 2
      set var tiles[$row][$col].color = GREEN
      set var tiles[$row][$col].r = 0
      set var tiles[$row][$col].g = 1
      set var tiles[$row][$col].b = 0
    end
    if $k == 3
      set var tiles[$row][$col].color = BLUE
      set var tiles[$row][$col].r = 0
      set var tiles[$row][$col].g = 0
      set var tiles[$row][$col].b = 1
    end
    if $k == 4
      set var tiles[$row][$col].color = GRAY
      set var tiles[$row][$col].r = 0.5
      set var tiles[$row][$col].g = 0.5
      set var tiles[$row][$col].b = 0.5
    end
    set var $col = $col + 1
  end
  set var $row = $row + 1
end
set var checkformovedown::st_t = 0x4000000000000000
