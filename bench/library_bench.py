#!/usr/bin/env python3
"""Library benchmark: the real kova on a generated library of issues (tools/make_library.py)
against the tools a user would reach for, grep on the folders and bsdtar piped into grep on
the ZIPs, in one alternating run (A B A B ...) with medians of --reps.

Figures: the library screen's start-up in an 80 x 25 pseudo-terminal and its peak memory;
`kova --search` against `grep -rFi` on the folders and against bsdtar | grep on the ZIPs,
with the lines each finds; the time from Enter at the screen's search prompt to the first
hit on the screen; the peak memory of `kova --search`. bench/README.md says what each
figure means.

usage: library_bench.py KOVA_BINARY [--library DIR] [--reps N] [--check]
Without --library the library is made (once) in the temporary directory. With --check it
exits 1 when a target is missed.
"""

import argparse
import json
import os
import resource
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# terminal_bench's Session drives the pty; no bytecode is left beside it in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_bench import COLS, ROWS, RUNNING, Session, child_env  # noqa: E402

MIB = 1024 * 1024
KEY_ENTER = b"\r"
KEY_ESC = b"\x1b"
SEARCH_LIMIT = 120.0  # seconds the screen's search may take to the end before the run fails
STAMP = ".library-stamp"
MAKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                     "make_library.py")

# $1 is the ZIPs' folder and $2 the word: arguments, so that neither is read as shell text.
ZIP_PIPELINE = 'for z in "$1"/*.zip; do bsdtar -xOf "$z"; done | grep -Fi "$2"'


# --text of every article of the folders, the export --html is measured against: $1 the
# folders, $2 kova.
TEXT_EXPORT = 'find "$1" -name "*.TXT" -print0 | xargs -0 "$2" --text'


def article_bytes(folder):
    """The bytes of the article files below `folder`."""
    total = 0
    for root, _, files in os.walk(folder):
        total += sum(os.path.getsize(os.path.join(root, f)) for f in files if f.endswith(".TXT"))
    return total


def library_made(directory):
    """The library's stamp, making the default library first when `directory` has none."""
    path = os.path.join(directory, STAMP)
    if not os.path.exists(path):
        subprocess.run([sys.executable, MAKER, directory], check=True)
    with open(path) as f:
        return json.load(f)


def vm_hwm(pid):
    """The process's peak resident bytes so far; 0 once it has ended."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def run_counted(argv, env, poll=None):
    """Runs `argv` with its output into a pipe that is read and counted, its errors to
    /dev/null; (wall seconds from the spawn to the reap, lines written, exit code, peak
    resident bytes by wait4, the most VmHWM showed). A pipe rather than /dev/null: grep
    that writes to /dev/null stops reading a file at its first match. With `poll` seconds,
    VmHWM is read at least that often while the program runs; else it is not read."""
    read_end, write_end = os.pipe()
    start = time.monotonic()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=[
        (os.POSIX_SPAWN_DUP2, write_end, 1),
        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
        (os.POSIX_SPAWN_CLOSE, read_end),
        (os.POSIX_SPAWN_CLOSE, write_end),
    ])
    os.close(write_end)
    lines, hwm = 0, 0
    while True:
        if poll is not None:
            hwm = max(hwm, vm_hwm(pid))
            if not select.select([read_end], [], [], poll)[0]:
                continue
        data = os.read(read_end, 1 << 16)
        if not data:
            break
        lines += data.count(b"\n")
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    os.close(read_end)
    return wall, lines, os.waitstatus_to_exitcode(status), usage.ru_maxrss * 1024, hwm


class Screen:
    """The cells a terminal of ROWS x COLS shows for what it is sent: text (UTF-8) and the
    cursor and erase sequences of xterm's terminfo; colours and modes are passed over.
    Enough to read the rows kova writes as differences."""

    def __init__(self):
        self.rows = [[" "] * COLS for _ in range(ROWS)]
        self.y = self.x = 0
        self.top, self.bottom = 0, ROWS - 1
        self.wrap = False   # the last column was written: the next character wraps
        self.last = " "     # the character a REP repeats
        self.saved = (0, 0)
        self.held = b""     # an escape sequence or a character cut at the end of a read

    def row(self, n):
        return "".join(self.rows[n])

    def feed(self, data):
        data = self.held + data
        i = 0
        while i < len(data):
            step = self._one(data, i)
            if step == 0:
                break
            i += step
        self.held = data[i:]

    def _one(self, data, i):
        """Acts on the character or sequence at `i`; its length, 0 when it is cut short."""
        b = data[i]
        if b == 0x1B:
            return self._escape(data, i)
        if b < 0x20 or b == 0x7F:
            self._control(b)
            return 1
        length = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
        if i + length > len(data):
            return 0
        self._put(data[i:i + length].decode("utf-8", "replace"))
        return length

    def _escape(self, data, i):
        if i + 1 >= len(data):
            return 0
        kind = data[i + 1]
        if kind == ord("["):
            j = i + 2
            while j < len(data) and not 0x40 <= data[j] <= 0x7E:
                j += 1
            if j >= len(data):
                return 0
            self._csi(data[i + 2:j].decode("ascii", "replace"), chr(data[j]))
            return j - i + 1
        if kind == ord("]"):  # a string up to BEL or ST
            for j in range(i + 2, len(data)):
                if data[j] == 0x07:
                    return j - i + 1
                if data[j] == 0x1B and j + 1 < len(data) and data[j + 1] == ord("\\"):
                    return j - i + 2
            return 0
        if kind in b"()*+":  # a character set: the glyphs come as UTF-8
            return 3 if i + 2 < len(data) else 0
        if kind == ord("7"):
            self.saved = (self.y, self.x)
        elif kind == ord("8"):
            self.y, self.x = self.saved
        elif kind == ord("D"):
            self._down()
        elif kind == ord("M"):
            if self.y == self.top:
                self._scroll(-1)
            else:
                self.y = max(self.y - 1, 0)
        elif kind == ord("E"):
            self.x = 0
            self._down()
        self.wrap = False
        return 2

    def _control(self, b):
        if b == 0x0D:
            self.x, self.wrap = 0, False
        elif b == 0x0A:
            self._down()
        elif b == 0x08:
            self.x, self.wrap = max(self.x - 1, 0), False
        elif b == 0x09:
            self.x = min((self.x // 8 + 1) * 8, COLS - 1)

    def _down(self):
        self.wrap = False
        if self.y == self.bottom:
            self._scroll(1)
        else:
            self.y = min(self.y + 1, ROWS - 1)

    def _scroll(self, n, top=None):
        """Scrolls rows top..bottom of the region by n, up when positive."""
        top = self.top if top is None else top
        region = self.rows[top:self.bottom + 1]
        blank = [[" "] * COLS for _ in range(min(abs(n), len(region)))]
        region = region[n:] + blank if n > 0 else blank + region[:len(region) + n]
        self.rows[top:self.bottom + 1] = region

    def _put(self, ch):
        if self.wrap:
            self.x = 0
            self._down()
        self.rows[self.y][self.x] = ch
        self.last = ch
        if self.x == COLS - 1:
            self.wrap = True
        else:
            self.x += 1

    def _csi(self, params, final):
        if params.startswith(("?", ">", "=")):
            return
        args = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []
        n = args[0] if args and args[0] > 0 else 1
        row = self.rows[self.y]
        self.wrap = self.wrap and final == "m"
        if final in "Hf":
            self.y = min(max(n, 1), ROWS) - 1
            self.x = min(max(args[1] if len(args) > 1 else 1, 1), COLS) - 1
        elif final in "G`":
            self.x = min(n, COLS) - 1
        elif final == "d":
            self.y = min(n, ROWS) - 1
        elif final == "A":
            self.y = max(self.y - n, 0)
        elif final == "B":
            self.y = min(self.y + n, ROWS - 1)
        elif final == "C":
            self.x = min(self.x + n, COLS - 1)
        elif final == "D":
            self.x = max(self.x - n, 0)
        elif final == "X":
            row[self.x:self.x + n] = [" "] * len(row[self.x:self.x + n])
        elif final == "K":
            mode = args[0] if args else 0
            lo, hi = {0: (self.x, COLS), 1: (0, self.x + 1)}.get(mode, (0, COLS))
            row[lo:hi] = [" "] * (hi - lo)
        elif final == "J":
            mode = args[0] if args else 0
            lines = {0: range(self.y + 1, ROWS), 1: range(0, self.y)}.get(mode, range(ROWS))
            self._csi(str(mode) if mode < 2 else "2", "K")
            for y in lines:
                self.rows[y] = [" "] * COLS
        elif final == "r":
            self.top = (args[0] if args and args[0] else 1) - 1
            self.bottom = (args[1] if len(args) > 1 and args[1] else ROWS) - 1
            self.y = self.x = 0
        elif final == "S":
            self._scroll(n)
        elif final == "T":
            self._scroll(-n)
        elif final in "LM" and self.top <= self.y <= self.bottom:
            self._scroll(n if final == "M" else -n, top=self.y)
        elif final == "@":
            row[self.x:] = ([" "] * n + row[self.x:])[:COLS - self.x]
        elif final == "P":
            row[self.x:] = (row[self.x + n:] + [" "] * n)[:COLS - self.x]
        elif final == "b":
            for _ in range(n):
                self._put(self.last)


class Watched:
    """A Session and the screen its output draws."""

    def __init__(self, session):
        self.s = session
        self.screen = Screen()

    def until(self, wanted, limit):
        """Reads until `wanted(screen)` holds; the moment of the read that made it hold. A
        screen silent for terminal_bench's first-byte limit, or not there within `limit`
        seconds, fails the run."""
        deadline = time.monotonic() + limit
        while True:
            if time.monotonic() > deadline:
                raise RuntimeError(f"pid {self.s.pid}: not on the screen within {limit:.0f} s")
            data = self.s.until_output(time.monotonic())
            seen = time.monotonic()
            self.screen.feed(data)
            if wanted(self.screen):
                return seen

    def key(self, keys):
        """Sends `keys` and reads until the screen is quiet."""
        out, _ = self.s.key(keys)
        self.screen.feed(out)


def start_screen(kova, library, issues, env):
    """kova LIBRARY up to its list's header on a quiet screen; the watched session and the
    seconds from the spawn to the last byte before the quiet."""
    header = f" {issues} issues "
    w = Watched(Session([kova, library], library, env))
    seen = w.until(lambda screen: header in screen.row(0), 30.0)
    more, after = w.s.until_quiet(seen, need_output=False)
    w.screen.feed(more)
    return w, (seen + after if more else seen) - w.s.started


def bench_screen(kova, library, issues, env):
    """The library screen's start-up and its VmHWM, then Escape to leave."""
    w, started = start_screen(kova, library, issues, env)
    hwm = w.s.status("VmHWM")
    w.s.leave(KEY_ESC)
    if w.s.exit != 0:
        raise RuntimeError(f"kova {library} ended with exit code {w.s.exit}")
    return started, hwm


def bench_first_hit(kova, library, issues, word, env):
    """In the library screen: S, the word, Enter; (seconds from Enter to the first hit row
    on the screen, seconds to "Searched ...", the count the message line gives)."""
    w, _ = start_screen(kova, library, issues, env)
    w.key(b"S")
    if "Text to search for" not in w.screen.row(ROWS - 1):
        raise RuntimeError("kova's S in the library did not ask for the text")
    w.key(word.encode())
    enter = time.monotonic()
    os.write(w.s.fd, KEY_ENTER)
    # The hits fill the frame's rows below its header, which names the word too.
    first = w.until(lambda screen: any(word in screen.row(y).lower()
                                       for y in range(1, ROWS - 2)), SEARCH_LIMIT)
    done = f"Searched {issues} issues: "
    end = w.until(lambda screen: screen.row(ROWS - 1).startswith(done), SEARCH_LIMIT)
    found = int(w.screen.row(ROWS - 1)[len(done):].split()[0])
    w.key(KEY_ESC)  # the hits, back to the library
    w.s.leave(KEY_ESC)
    if w.s.exit != 0:
        raise RuntimeError(f"kova ended with exit code {w.s.exit} after its search")
    return first - enter, end - enter, found


def check_lines(label, counts, expected):
    if any(c != expected for c in counts):
        raise RuntimeError(f"{label}: lines found {sorted(set(counts))}, "
                           f"{expected} were planted")


def bench(args, kova, library, stamp):
    params = stamp["params"]
    issues, word = params["issues"], params["word"]
    state = tempfile.mkdtemp(prefix="kova-lbench-state-")
    env = child_env({"XDG_STATE_HOME": state})
    folders, zips = os.path.join(library, "folders"), os.path.join(library, "zips")
    grep, sh = shutil.which("grep"), shutil.which("sh")
    # Each pair is run A then B in every round, so a drift of the machine's speed hits both.
    pairs = {
        "folders": ([kova, "--search", word, folders], [grep, "-rFi", word, folders]),
        "zips": ([kova, "--search", word, zips], [sh, "-c", ZIP_PIPELINE, "sh", zips, word]),
    }
    r = {key: [] for key in ("start", "hwm", "first_hit", "screen_search", "screen_found",
                             "html", "text", "html_hwm", "html_exits")}
    r["article_bytes"] = article_bytes(folders)
    pages = tempfile.mkdtemp(prefix="kova-lbench-html-")

    def export_html(poll=None):
        out = os.path.join(pages, "site")
        result = run_counted([kova, "--html", out, folders], env, poll)
        shutil.rmtree(out, ignore_errors=True)
        return result
    for half in pairs:
        for key in ("kova", "tool", "kova_lines", "tool_lines", "exits", "hwm", "maxrss",
                    "spawner"):
            r[f"{half}_{key}"] = []
    try:
        # One round not counted, so that every figure is of a warm cache.
        bench_screen(kova, library, issues, env)
        for ours, theirs in pairs.values():
            run_counted(ours, env)
            run_counted(theirs, env)
        for _ in range(args.reps):
            t, hwm = bench_screen(kova, library, issues, env)
            r["start"].append(t)
            r["hwm"].append(hwm)
            for half, (ours, theirs) in pairs.items():
                for who, argv in (("kova", ours), ("tool", theirs)):
                    wall, lines, code, _, _ = run_counted(argv, env)
                    r[f"{half}_{who}"].append(wall)
                    r[f"{half}_{who}_lines"].append(lines)
                    r[f"{half}_exits"].append(code)
            first, whole, found = bench_first_hit(kova, library, issues, word, env)
            r["first_hit"].append(first)
            r["screen_search"].append(whole)
            r["screen_found"].append(found)
            # The export of the folders as pages, against --text of the same articles.
            wall, _, code, _, _ = export_html()
            r["html"].append(wall)
            r["html_exits"].append(code)
            wall, _, code, _, _ = run_counted([sh, "-c", TEXT_EXPORT, "sh", folders, kova], env)
            r["text"].append(wall)
            r["html_exits"].append(code)
            _, _, code, _, hwm = export_html(poll=0.001)
            r["html_hwm"].append(hwm)
            # The memory of a search of its own, untimed: its VmHWM is read every
            # millisecond while it runs.
            for half, (ours, _) in pairs.items():
                _, _, code, maxrss, hwm = run_counted(ours, env, poll=0.001)
                r[f"{half}_exits"].append(code)
                r[f"{half}_hwm"].append(hwm)
                r[f"{half}_maxrss"].append(maxrss)
                r[f"{half}_spawner"].append(
                    resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024)
    finally:
        for s in list(RUNNING):
            s.kill()
            s.wait_exit()
        shutil.rmtree(state, ignore_errors=True)
        shutil.rmtree(pages, ignore_errors=True)
    if any(code != 0 for code in r["html_exits"]):
        raise RuntimeError(f"the exports ended with exit codes {sorted(set(r['html_exits']))}")
    for half, label in (("folders", "grep -rFi"), ("zips", "bsdtar | grep")):
        check_lines(f"kova --search on the {half}", r[f"{half}_kova_lines"],
                    stamp[f"hits_{half}"])
        check_lines(f"{label} on the {half}", r[f"{half}_tool_lines"], stamp[f"hits_{half}"])
        if any(code != 0 for code in r[f"{half}_exits"]):
            raise RuntimeError(f"the searches of the {half} ended with exit codes "
                               f"{sorted(set(r[f'{half}_exits']))}")
    check_lines("the library screen's search", r["screen_found"], min(stamp["hits"], 10000))
    return r


def report(args, library, stamp, r):
    med = statistics.median

    def ms(v):
        return f"{v * 1000:.1f} ms"

    def mib(v):
        return f"{v / MIB:.1f} MiB"

    def ratios(half):
        return [a / b for a, b in zip(r[f"{half}_kova"], r[f"{half}_tool"])]

    search_hwm = max(med(r["folders_hwm"]), med(r["zips_hwm"]))
    html_rate = r["article_bytes"] / med(r["html"]) / 1e6
    text_rate = r["article_bytes"] / med(r["text"]) / 1e6
    folders, zips = med(ratios("folders")), med(ratios("zips"))
    # (figure, kova, the tool's, kova / tool, target, met)
    rows = [
        ("library screen: spawn to quiet list", ms(med(r["start"])), "", "",
         "<= 300 ms", med(r["start"]) <= 0.300),
        ("library screen: peak memory VmHWM", mib(med(r["hwm"])), "", "",
         "<= 16 MiB", med(r["hwm"]) <= 16 * MIB),
        ("--search folders | grep -rFi", ms(med(r["folders_kova"])),
         ms(med(r["folders_tool"])), f"{folders:.2f}x", "<= 2.0x", folders <= 2.0),
        ("--search ZIPs | bsdtar -xOf | grep -Fi", ms(med(r["zips_kova"])),
         ms(med(r["zips_tool"])), f"{zips:.2f}x", "<= 1.5x", zips <= 1.5),
        ("screen: Enter to the first hit row", ms(med(r["first_hit"])), "", "",
         "<= 50 ms", med(r["first_hit"]) <= 0.050),
        ("--search: peak memory VmHWM", mib(search_hwm), "", "",
         "<= 32 MiB", search_hwm <= 32 * MIB),
        ("--html folders, MB/s of articles | --text", f"{html_rate:.0f} MB/s",
         f"{text_rate:.0f} MB/s", f"{html_rate / text_rate:.2f}x", ">= 100 MB/s",
         html_rate >= 100),
        ("--html: peak memory VmHWM", mib(med(r["html_hwm"])), "", "",
         "<= 16 MiB", med(r["html_hwm"]) <= 16 * MIB),
    ]
    p = stamp["params"]
    first = stamp["first"]
    print(f"Library benchmark: {library}")
    print(f"  {p['issues']} issues ({p['issues'] - p['issues'] // 2} folders, "
          f"{p['issues'] // 2} ZIPs), {p['articles']} articles of {p['lines']} lines, "
          f"{stamp['bytes'] / 1e6:.0f} MB of issue files; \"{p['word']}\" on "
          f"{stamp['hits']} lines of {stamp['planted_articles']} articles")
    print(f"  medians of {args.reps}, warm cache, A B A B ...; {COLS}x{ROWS} pty, "
          "TERM=xterm-256color, LC_ALL=C.UTF-8")
    widths = (44, 11, 11, 8, 13, 6)

    def line(cells):
        return cells[0].ljust(widths[0]) + "".join(
            c.rjust(w) for c, w in zip(cells[1:], widths[1:]))

    print(line(("figure", "kova", "tool", "ratio", "target", "")))
    missed = []
    for figure, ours, theirs, ratio, target, met in rows:
        print(line((figure, ours, theirs, ratio, target, "PASS" if met else "MISS")))
        if not met:
            missed.append(f"{figure}: {ours}{' = ' + ratio if ratio else ''}, target {target}")

    def spread(values, fmt):
        return f"{fmt(min(values))} to {fmt(max(values))}"

    print("ratio: the median of kova's time over the tool's, round by round; times are wall")
    print("  time from the spawn to the reap, each program's output read through a pipe.")
    print("for information:")
    print(f"  ratios' spread: folders {spread(ratios('folders'), lambda v: f'{v:.2f}x')}, "
          f"ZIPs {spread(ratios('zips'), lambda v: f'{v:.2f}x')}; start-up "
          f"{spread(r['start'], ms)}; first hit {spread(r['first_hit'], ms)}")
    print(f"  the first hit: {first['where']}, article {first['article']}, line "
          f"{first['line']}")
    print(f"  the screen's search of all {p['issues']} issues: Enter to \"Searched "
          f"{p['issues']} issues\" {ms(med(r['screen_search']))}, "
          f"{r['screen_found'][0]} found")
    print(f"  lines found: folders kova {r['folders_kova_lines'][0]}, grep "
          f"{r['folders_tool_lines'][0]}; ZIPs kova {r['zips_kova_lines'][0]}, bsdtar | grep "
          f"{r['zips_tool_lines'][0]}")
    print(f"  --search VmHWM: folders {mib(med(r['folders_hwm']))}, ZIPs "
          f"{mib(med(r['zips_hwm']))}; wait4's ru_maxrss {mib(med(r['folders_maxrss']))} / "
          f"{mib(med(r['zips_maxrss']))}, which")
    print(f"  includes the spawning python3's own peak ({mib(med(r['zips_spawner']))}): "
          "a spawned child's ru_maxrss starts from its parent's")
    for m in missed:
        print("target missed:", m)
    if not missed:
        print("all targets met")
    return 1 if args.check and missed else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("kova", help="path of the kova binary")
    ap.add_argument("--library", default=os.path.join(tempfile.gettempdir(),
                                                      "kova-library-bench"),
                    help="the library (made there with the defaults when it holds none)")
    ap.add_argument("--reps", type=int, default=5, help="repetitions of each figure (5)")
    ap.add_argument("--check", action="store_true", help="exit 1 when a target is missed")
    args = ap.parse_args()
    if args.reps < 1:
        sys.exit("--reps must be at least 1")
    kova = os.path.abspath(args.kova)
    if not os.access(kova, os.X_OK):
        sys.exit(f"not an executable: {kova}")
    for tool, package in (("grep", "grep"), ("bsdtar", "libarchive-tools"), ("sh", "dash")):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} not found: it is in Debian's package {package}")
    library = os.path.abspath(args.library)
    stamp = library_made(library)
    r = bench(args, kova, library, stamp)
    return report(args, library, stamp, r)


if __name__ == "__main__":
    sys.exit(main())
