#!/usr/bin/env bash
# Finds a page's coloured square in a screenshot: find_block.sh SHOT.png R G B [LEFT]
# prints "WIDTH HEIGHT" of the box of pixels of that colour, right of LEFT
# pixels (the sidebar's thumbnails have the same colours); "1 1" or less when
# there are none.
shot=$1; colour="rgb($2,$3,$4)"; left=${5:-0}
convert "$shot" -crop "+$left+0" +repage -fuzz 0.5% -fill black +opaque "$colour" -fill white -opaque "$colour" \
  -trim -format "%w %h" info: 2>/dev/null
