# Prints how many cells of a running colv's board are occupied, as "cells: N".
set var $n = 0
set var $row = 0
while $row < 17
  set var $col = 0
  while $col < 8
    if tiles[$row][$col].color != BLACK
      set var $n = $n + 1
    end
    set var $col = $col + 1
  end
  set var $row = $row + 1
end
printf "cells: %d\n", $n
