#!/usr/bin/env python3
"""The HTML export's pages in headless Chromium, read back from the pixels and the DOM.

Checks, each on pages the export itself writes (tests/browser/html_pages.cpp):
  - a 16 x 8 colour chart: the centre of each cell is the palette's colour exactly;
  - box-drawing and block glyphs in rows below each other join, with no background between;
  - a hostile article (markup, references, every byte, a 1 MB line) runs no script and loads
    nothing, where a page that holds the same bytes as markup does both;
  - the sample issue's title page shows the cells of the first screen of the golden walk:
    its glyphs, and per cell its background and its glyph's colour.
The sample's title page is kept as a screenshot in the output folder.

Exits 77, which CTest counts as skipped, where there is no Chromium.
Only the standard library: PNG is read with zlib.
"""

import argparse
import html.parser
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

SKIP = 77
SCALE = 2  # device pixels per CSS pixel: glyph strokes wide enough to hold their colour
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def rgb(value):
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


class Failures:
    def __init__(self):
        self.lines = []

    def check(self, ok, message):
        if not ok:
            self.lines.append(message)
        return ok


# ---- Chromium

def find_chromium():
    for name in (os.environ.get("KOVA_CHROMIUM"), "chromium", "chromium-browser",
                 "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Browser:
    def __init__(self, binary, scratch):
        self.binary = binary
        self.profile = tempfile.mkdtemp(prefix="profile-", dir=scratch)

    def run(self, url, *flags):
        command = [self.binary, "--headless", "--disable-gpu", "--no-sandbox", "--no-first-run",
                   "--disable-extensions", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                   "--user-data-dir=" + self.profile, *flags, url]
        done = subprocess.run(command, capture_output=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError("chromium failed: " + done.stderr.decode(errors="replace")[-2000:])
        return done.stdout.decode("utf-8")

    def screenshot(self, path, png, width, height):
        self.run("file://" + path, "--force-device-scale-factor=%d" % SCALE,
                 "--window-size=%d,%d" % (width, height), "--screenshot=" + png)
        return Image(png)

    def dom(self, path_or_url):
        url = path_or_url if "://" in path_or_url else "file://" + path_or_url
        return self.run(url, "--virtual-time-budget=3000", "--dump-dom")


# ---- PNG

class Image:
    def __init__(self, path):
        data = open(path, "rb").read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise RuntimeError(path + ": not a PNG")
        at, idat = 8, []
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            at += 12 + length
            if kind == b"IHDR":
                self.width, self.height, depth, colour, _, _, interlace = struct.unpack(
                    ">IIBBBBB", body)
                if depth != 8 or colour not in (2, 6) or interlace:
                    raise RuntimeError(path + ": an unexpected PNG form")
                self.bpp = 3 if colour == 2 else 4
            elif kind == b"IDAT":
                idat.append(body)
        self.rows = self._unfilter(zlib.decompress(b"".join(idat)))

    def _unfilter(self, raw):
        bpp, stride = self.bpp, self.width * self.bpp
        rows, previous, at = [], bytearray(stride), 0
        for _ in range(self.height):
            kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
            at += 1 + stride
            if kind == 1:
                for x in range(bpp, stride):
                    line[x] = (line[x] + line[x - bpp]) & 255
            elif kind == 2:
                line = bytearray((a + b) & 255 for a, b in zip(line, previous))
            elif kind == 3:
                for x in range(stride):
                    left = line[x - bpp] if x >= bpp else 0
                    line[x] = (line[x] + ((left + previous[x]) >> 1)) & 255
            elif kind == 4:
                for x in range(stride):
                    a = line[x - bpp] if x >= bpp else 0
                    b = previous[x]
                    c = previous[x - bpp] if x >= bpp else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            rows.append(line)
            previous = line
        return rows

    def pixel(self, x, y):
        at = int(x) * self.bpp
        row = self.rows[int(y)]
        return (row[at], row[at + 1], row[at + 2])


# ---- the screen's cells in a screenshot

class Grid:
    """Where the cells of a page's screen stand, in device pixels."""

    def __init__(self, left, top, cell_width, cell_height):
        self.left, self.top = left, top
        self.cell_width, self.cell_height = cell_width, cell_height

    def centre(self, row, col):
        return (self.left + (col - 0.5) * self.cell_width, self.top + (row - 0.5) * self.cell_height)

    def pixels(self, image, row, col, inset=0.0):
        """The cell's pixels a CSS pixel in from its sides, where a neighbour's antialiased
        edge may reach, and `inset` of its height from its top and its bottom."""
        x0 = int(self.left + (col - 1) * self.cell_width) + SCALE
        x1 = int(self.left + col * self.cell_width) - SCALE
        y0 = int(self.top + (row - 1 + inset) * self.cell_height) + 1
        y1 = int(self.top + (row - inset) * self.cell_height) - 1
        return [image.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]


def ruler_grid(image, failures):
    """The grid from a page whose first screen row is 80 cells of light grey."""
    grey = rgb(PALETTE[7])
    x = 4
    top = next((y for y in range(image.height) if image.pixel(x, y) == grey), None)
    if not failures.check(top is not None, "no ruler row in the chart's screenshot"):
        return None
    bottom = top
    while bottom + 1 < image.height and image.pixel(x, bottom + 1) == grey:
        bottom += 1
    y = (top + bottom) // 2
    left = x
    while left > 0 and image.pixel(left - 1, y) == grey:
        left -= 1
    right = x
    while right + 1 < image.width and image.pixel(right + 1, y) == grey:
        right += 1
    return Grid(left, top, (right + 1 - left) / 80.0, float(bottom + 1 - top))


# ---- the DOM

class PageText(html.parser.HTMLParser):
    """The title of a dumped page and the text of its screen's rows."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title, self.rows, self.body = "", [], []
        self._in_title = False
        self._screen_depth = 0
        self._row_depth = 0
        self._depth = 0

    VOID = {"meta", "link", "br", "img", "input", "hr", "base", "wbr", "source", "area", "col",
            "embed", "param", "track"}

    def handle_starttag(self, tag, attrs):
        if tag in self.VOID:
            return
        self._depth += 1
        if tag == "title":
            self._in_title = True
        if tag == "main" and ("class", "screen") in attrs:
            self._screen_depth = self._depth
        elif self._screen_depth and tag == "div" and self._depth == self._screen_depth + 1:
            self.rows.append("")
            self._row_depth = self._depth

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False
        if self._screen_depth == self._depth:
            self._screen_depth = 0
        if self._row_depth == self._depth:
            self._row_depth = 0
        self._depth -= 1

    def handle_data(self, data):
        if self._in_title:
            self.title += data
        elif self._row_depth:
            self.rows[-1] += data
        self.body.append(data)


def page_text(dom):
    parser = PageText()
    parser.feed(dom)
    return parser


# ---- the articles

def coded(attr, text):
    return b"@X%02X" % attr + text


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)
    return path


# The first rows of the test articles: 80 light grey cells whose edges give the grid, and a
# blank row under them, so that no glyph reaches into the ruler from below.
RULER = coded(0x70, b" " * 80) + b"\r\n"


def chart_article():
    """The ruler, then for each background a row of the 16 foregrounds, each a full block in
    it and a blank in the background."""
    lines = [RULER]
    for bg in range(8):
        lines.append(b"".join(coded(bg << 4 | fg, b"\xdb ") for fg in range(16)))
    return b"\r\n".join(lines) + b"\r\n"


FIRST_ROW = 3  # of a test article's own rows, after the ruler's two


BOX_GLYPHS = b"\xdb\xb3\xba\xdd\xde\xc5"  # full block, light and double verticals, half
#                                           blocks, a cross
BOX_ROWS = 10


def box_article():
    """The ruler, then ten rows of the same glyphs in white on blue, a blank between each."""
    row = coded(0x1F, b" ".join(bytes([g]) for g in BOX_GLYPHS))
    return b"\r\n".join([RULER] + [row] * BOX_ROWS) + b"\r\n"


def hostile_article(port):
    outside = "http://127.0.0.1:%d" % port
    lines = [
        "</pre><script>document.title='ran'</script>",
        "\"><img src=x onerror=\"document.title='ran'\">",
        "'><svg onload=\"document.title='ran'\">",
        "&#x3c;script&#x3e;document.title='ran'&#x3c;/script&#x3e;",
        "<script src=\"%s/script.js\"></script>" % outside,
        "<img src=\"%s/image.png\">" % outside,
        "<link rel=\"stylesheet\" href=\"%s/sheet.css\">" % outside,
        "<style>@import url(%s/import.css);</style>" % outside,
        "<iframe src=\"%s/frame.html\"></iframe>" % outside,
        "<meta http-equiv=\"refresh\" content=\"0;url=%s/refresh\">" % outside,
    ]
    data = b"".join(line.encode() + b"\r\n" for line in lines)
    every = bytes(b for b in range(256) if b not in (0x0D, 0x1A))
    data += b"".join(every[at:at + 60] + b"\r\n" for at in range(0, len(every), 60))
    data += b"x" * (1 << 20) + b"\r\n"
    return lines, every, data


class Requests(http.server.BaseHTTPRequestHandler):
    seen = []

    def do_GET(self):
        Requests.seen.append(self.path)
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()

    def log_message(self, *args):
        pass


# ---- the checks

def check_chart(browser, pages, out, failures):
    article = write(os.path.join(out, "chart.txt"), chart_article())
    page = os.path.join(out, "chart.html")
    subprocess.run([pages, "article", article, page], check=True)
    image = browser.screenshot(page, os.path.join(out, "chart.png"), 800, 240)
    grid = ruler_grid(image, failures)
    if grid is None:
        return None
    for bg in range(8):
        for fg in range(16):
            row, col = FIRST_ROW + bg, 2 * fg + 1
            got_fg = image.pixel(*grid.centre(row, col))
            got_bg = image.pixel(*grid.centre(row, col + 1))
            failures.check(got_fg == rgb(PALETTE[fg]),
                           "chart: foreground %X on %X is %s, not %s" %
                           (fg, bg, got_fg, rgb(PALETTE[fg])))
            failures.check(got_bg == rgb(PALETTE[bg]),
                           "chart: background %X under %X is %s, not %s" %
                           (bg, fg, got_bg, rgb(PALETTE[bg])))
    return grid


def check_box(browser, pages, out, grid, failures):
    article = write(os.path.join(out, "box.txt"), box_article())
    page = os.path.join(out, "box.html")
    subprocess.run([pages, "article", article, page], check=True)
    image = browser.screenshot(page, os.path.join(out, "box.png"), 800, 240)
    white = rgb(PALETTE[15])
    top = int(grid.top + (FIRST_ROW - 1) * grid.cell_height) + 1
    bottom = int(grid.top + (FIRST_ROW - 1 + BOX_ROWS) * grid.cell_height) - 1
    # A row in the middle, above the cross's bar.
    middle = int(grid.top + (FIRST_ROW - 1 + BOX_ROWS // 2 + 0.2) * grid.cell_height)
    for i, glyph in enumerate(BOX_GLYPHS):
        col = 2 * i + 1
        x0 = int(grid.left + (col - 1) * grid.cell_width)
        x1 = int(grid.left + col * grid.cell_width)
        # The columns the glyph's strokes stand in, as a row in the middle shows them; each
        # must run through every row from the first to the last, with no gap between rows.
        strokes = [x for x in range(x0, x1) if image.pixel(x, middle) == white]
        if not failures.check(strokes, "box: glyph %02X shows no stroke" % glyph):
            continue
        for x in strokes:
            gaps = [y for y in range(top, bottom) if image.pixel(x, y) != white]
            failures.check(not gaps, "box: glyph %02X leaves a gap between rows at x %d, y %s" %
                           (glyph, x, gaps[:4]))


def check_hostile(browser, pages, out, failures):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Requests)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        lines, every, data = hostile_article(server.server_address[1])
        article = write(os.path.join(out, "hostile.txt"), data)
        page = os.path.join(out, "hostile.html")
        subprocess.run([pages, "article", article, page], check=True)
        # The oracle first: the same bytes as markup, in a page without a policy, do run and
        # do load, so what is looked for below would be seen.
        markup = "".join(line for line in lines if "refresh" not in line).encode()
        control = write(os.path.join(out, "control.html"),
                        b"<!DOCTYPE html><title>control</title><body>" + markup)
        shown = page_text(browser.dom(control))
        if not (shown.title == "ran" and Requests.seen):
            failures.check(False, "hostile: the check cannot see a script run or a load "
                           "(title %r, requests %s)" % (shown.title, Requests.seen))
            return
        Requests.seen.clear()
        shown = page_text(browser.dom(page))
        failures.check(shown.title == article, "hostile: the title became %r" % shown.title)
        failures.check(not Requests.seen, "hostile: the page loaded %s" % Requests.seen)
        glyph_of = screen_glyphs(pages)
        expected = [line for line in lines] + [
            "".join(glyph_of[b] for b in every[at:at + 60]) for at in range(0, len(every), 60)]
        for n, line in enumerate(expected):
            row = shown.rows[n] if n < len(shown.rows) else None
            failures.check(row is not None and row.startswith(line[:80]),
                           "hostile: row %d shows %r, not %r" % (n + 1, row, line[:80]))
        failures.check(len(shown.rows) == len(expected) + 1,
                       "hostile: %d rows, not %d" % (len(shown.rows), len(expected) + 1))
        failures.check("Lines longer than 255 characters are cut." in "".join(shown.body),
                       "hostile: no notice of the long line's cut")
    finally:
        server.shutdown()


def screen_glyphs(pages):
    """The glyph the screen shows for each byte."""
    done = subprocess.run([pages, "glyphs"], check=True, capture_output=True)
    glyphs = done.stdout.decode("utf-8").split("\n")[:256]
    if len(glyphs) != 256:
        raise RuntimeError("html_pages glyphs: not 256 glyphs")
    return glyphs


def palette_entries(pages):
    """The 256-colour entry of each PC colour, as the screen draws it, and back."""
    done = subprocess.run([pages, "palette"], check=True, capture_output=True, text=True)
    entries = {}
    for line in done.stdout.split("\n"):
        if line:
            colour, entry = line.split()
            entries[entry] = int(colour)
    return entries


def golden_screen(path):
    """The first screen of the golden walk: per cell its glyph and its colours' entries."""
    lines = open(path, encoding="utf-8").read().split("\n")
    first = next(i for i, line in enumerate(lines) if line.startswith("=== 001"))
    screen = []
    for line in lines[first + 2:first + 27]:
        glyphs = line[3:83]
        looks = []
        for run in line[85:].split():
            look, _, count = run.partition("*")
            fg, bg = look.split("/")[:2]
            looks += [(fg, bg)] * (int(count) if count else 1)
        screen.append([(glyphs[c], looks[c][0], looks[c][1]) for c in range(80)])
    return screen


def check_sample(browser, pages, sample, golden, out, grid, failures):
    export = os.path.join(out, "sample-export")
    subprocess.run([pages, "issue", sample, export], check=True)
    page = os.path.join(export, os.path.basename(os.path.normpath(sample)), "index.html")
    png = os.path.join(out, "sample_title.png")
    image = browser.screenshot(page, png, 800, 25 * 16)
    shown = page_text(browser.dom(page))
    entries = palette_entries(pages)
    # The title page's screen stands at the page's top left, in the chart's cells. A glyph
    # taller than its row reaches a little into the rows above and below (the font's height
    # is more than the row's 1em): the colours of a cell are looked for in its middle.
    cells = Grid(0, 0, grid.cell_width, grid.cell_height)
    inset = 0.12
    for r, row in enumerate(golden_screen(golden), start=1):
        text = shown.rows[r - 1] if r <= len(shown.rows) else ""
        failures.check(text.replace("\u00a0", " ") == "".join(c[0] for c in row),
                       "sample: row %d reads %r" % (r, text))
        for c, (glyph, fg, bg) in enumerate(row, start=1):
            where = "sample: row %d column %d (%r)" % (r, c, glyph)
            want_bg = rgb(PALETTE[entries[bg]])
            middle = set(cells.pixels(image, r, c, inset))
            if glyph == " ":
                failures.check(middle == {want_bg}, "%s: a blank shows %s, not %s" %
                               (where, sorted(middle)[:3], want_bg))
                continue
            want_fg = rgb(PALETTE[entries[fg]])
            if glyph != "\u2588":
                failures.check(want_bg in middle, "%s: no background %s" % (where, want_bg))
            failures.check(want_fg in set(cells.pixels(image, r, c)),
                           "%s: no glyph in %s" % (where, want_fg))
    return png


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--golden", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    chromium = find_chromium()
    if chromium is None:
        print("SKIPPED: no Chromium (install it with tools/install-deps.sh --browser)")
        return SKIP
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    browser = Browser(chromium, out)
    failures = Failures()
    grid = check_chart(browser, args.pages, out, failures)
    if grid is not None:
        check_box(browser, args.pages, out, grid, failures)
        png = check_sample(browser, args.pages, args.sample, args.golden, out, grid, failures)
        print("the sample's title page: " + png)
    check_hostile(browser, args.pages, out, failures)
    for line in failures.lines[:60]:
        print("FAILED: " + line)
    if len(failures.lines) > 60:
        print("... and %d more" % (len(failures.lines) - 60))
    return 1 if failures.lines else 0


if __name__ == "__main__":
    sys.exit(main())
