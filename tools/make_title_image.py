#!/usr/bin/env python3
"""Writes the sample issue's title image: 80 x 25 cells of (CP437 character, attribute).

The menu window stands over columns 10-70 of rows 5-15 and the welcome bar covers row
25, so the art lives in the band above the menu, the pillars beside it and the framed
masthead below it.

    python3 tools/make_title_image.py [OUT]      # default examples/sample/TITLE.BIN
    python3 tools/make_title_image.py --preview  # show it here, in UTF-8 and ANSI colours
"""
import os
import sys

COLS, ROWS = 80, 25

# Attributes: background in the high nibble, foreground in the low one.
BLUE = 0x10
PLAIN = 0x17       # light grey on blue
TAG = 0x1F         # white on blue
SUBTAG = 0x1B      # light cyan on blue
FRAME = 0x1B
DATE = 0x1E        # yellow on blue
SHADOW = 0x10      # black on blue
PILLAR = 0x13      # cyan on blue
LETTER_ROWS = (0x1F, 0x1F, 0x1B, 0x13, 0x13)  # white fading to cyan, top to bottom

# Block letters, 7 cells wide and 5 rows tall; strokes are two cells wide because a
# text cell is about twice as tall as it is wide.
FONT = {
    "K": ["##   ##", "##  ## ", "#####  ", "##  ## ", "##   ##"],
    "O": [" ##### ", "##   ##", "##   ##", "##   ##", " ##### "],
    "V": ["##   ##", "##   ##", " ## ## ", "  ###  ", "   #   "],
    "A": ["  ###  ", " ## ## ", "##   ##", "#######", "##   ##"],
    "N": ["##   ##", "###  ##", "## # ##", "##  ###", "##   ##"],
    "E": ["#######", "##     ", "#####  ", "##     ", "#######"],
    "W": ["##   ##", "##   ##", "## # ##", "#######", " ## ## "],
    "S": [" ######", "##     ", " ##### ", "     ##", "###### "],
    " ": ["   "] * 5,
}


class Screen:
    def __init__(self):
        self.cells = [[(" ", BLUE | 0x07)] * COLS for _ in range(ROWS)]

    def put(self, row, col, text, attr):
        """Writes text from (row, col), both counted from 1; cells off the row are dropped."""
        for i, ch in enumerate(text):
            if 1 <= col + i <= COLS:
                self.cells[row - 1][col + i - 1] = (ch, attr)

    def centre(self, row, text, attr):
        self.put(row, (COLS - len(text)) // 2 + 1, text, attr)

    def char(self, row, col):
        return self.cells[row - 1][col - 1][0]

    def image(self):
        out = bytearray()
        for line in self.cells:
            for ch, attr in line:
                out += ch.encode("cp437") + bytes([attr])
        return bytes(out)


def band(s):
    """Rows 1-4: the club's name and the issue line between two half-block rules."""
    s.put(1, 1, "▄" * COLS, PILLAR)
    s.centre(2, "R I V E R S I D E   C O M P U T E R   C L U B", TAG)
    s.centre(3, "- the electronic newsletter for members and friends -", SUBTAG)
    s.put(4, 1, "▀" * COLS, PILLAR)


def pillars(s):
    """Rows 5-15 beside the menu: shades that thicken towards the window."""
    left = "░░░▒▒▒▓▓█"
    for row in range(5, 16):
        s.put(row, 1, left, PILLAR)
        s.put(row, 71, left[::-1] + "░", PILLAR)


def masthead(s):
    """Rows 16-24: the framed block-letter name, its shadow, and the date line."""
    top, bottom, left, right = 16, 23, 2, 79
    s.put(top, left, "╔" + "═" * (right - left - 1) + "╗", FRAME)
    for row in range(top + 1, bottom):
        s.put(row, left, "║", FRAME)
        s.put(row, right, "║", FRAME)
    s.put(bottom, left, "╚" + "═" * (right - left - 1) + "╝", FRAME)

    word = "KOVA NEWS"
    glyphs = [FONT[c] for c in word]
    width = sum(len(g[0]) for g in glyphs) + len(glyphs) - 1
    col0 = (COLS - width) // 2 + 1
    row0 = top + 1
    col = col0
    for g in glyphs:
        for r, line in enumerate(g):
            for c, bit in enumerate(line):
                if bit == "#":
                    s.put(row0 + r, col + c, "█", LETTER_ROWS[r])
        col += len(g[0]) + 1
    # The shadow falls one cell down and to the right, where no letter stands.
    col = col0
    for g in glyphs:
        for r, line in enumerate(g):
            for c, bit in enumerate(line):
                if bit == "#" and s.char(row0 + r + 1, col + c + 1) != "█":
                    s.put(row0 + r + 1, col + c + 1, "▒", SHADOW)
        col += len(g[0]) + 1

    date = "╡ Issue 1 · March · Free to members ╞"
    s.centre(bottom, date, FRAME)
    s.centre(bottom, date[1:-1], DATE)
    s.centre(24, "Articles, news, letters and how-tos from the club room", PLAIN)


def build():
    s = Screen()
    band(s)
    pillars(s)
    masthead(s)
    data = s.image()
    assert len(data) == COLS * ROWS * 2
    return data


# PC colour order to ANSI colour order.
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def preview(data):
    for row in range(ROWS):
        line = []
        for col in range(COLS):
            ch, attr = data[(row * COLS + col) * 2], data[(row * COLS + col) * 2 + 1]
            fg, bg = attr & 0x0F, (attr >> 4) & 0x07
            fg_code = (90 if fg & 8 else 30) + ANSI[fg & 7]
            glyph = bytes([ch]).decode("cp437") if ch >= 32 else " "
            line.append(f"\x1b[{fg_code};{40 + ANSI[bg]}m{glyph}")
        print("".join(line) + "\x1b[0m")


def main(argv):
    data = build()
    if argv[1:] == ["--preview"]:
        preview(data)
        return
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, "..", "examples", "sample", "TITLE.BIN")
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv)
