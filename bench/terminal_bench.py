#!/usr/bin/env python3
"""Terminal-level benchmark of the article viewer: the real kova in an 80 x 25
pseudo-terminal against less, plain and with a prompt that changes on every move, on the
same 10,000-line text.

Per figure it reports kova, less, less -Ps (a "Line N of M" prompt, as kova's position
line) and kova's ratio to each. Per-command figures are medians: bytes written to the
terminal, and the time from the key to the last byte before the screen goes quiet (no
output for 100 ms; the quiet wait itself is not counted). bench/README.md says what each
figure means.

usage: terminal_bench.py KOVA_BINARY [--reps N] [--check]
With --check it exits 1 when a target is missed.
"""

import argparse
import fcntl
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

ROWS, COLS = 25, 80
QUIET = 0.100           # seconds without output that count as a quiet screen
FIRST_BYTE_LIMIT = 5.0  # a command that writes nothing for this long has failed
EXIT_LIMIT = 5.0        # a program still running this long after its leave key has failed
LINES = 10000
MIB = 1024 * 1024
PAGE_STEP = 24           # kova's PgDn; less's space on 25 rows
MID_PAGES = 192
MID_LINE = MID_PAGES * PAGE_STEP + 1  # from TopLine 0; the top row shows TopLine + 1
CPU_KEYS = 1000          # line-down keys the CPU figure is summed over: ticks are coarse
CPU_QUIET = 0.020        # enough to keep those keys apart, so none is taken with another
IDLE_SECONDS = 3.0
MENU_ARTICLES = 50       # as many as the index holds, so the menu scrolls
MENU_ROWS = 9            # item rows of the menu window the index below places
SEARCH_MAX = 40          # the longest text kova's search prompt takes

CURSOR_QUERY = b"\x1b[6n"
CURSOR_REPLY = b"\x1b[25;1R"
ATTRIBUTES_QUERY = b"\x1b[c"
ATTRIBUTES_REPLY = b"\x1b[?62;22c"  # as xterm answers

# What xterm sends in keypad-transmit mode, which the presenter enables.
KEY_ENTER = b"\r"
KEY_ESC = b"\x1b"
KEY_HOME = b"\x1bOH"
KEY_END = b"\x1bOF"
KEY_DOWN = b"\x1bOB"
KEY_PGDN = b"\x1b[6~"
CTRL_U = b"\x15"

WORDS = "the club met on tuesday to swap disks and talk about modems and mice "
SEARCH_TEXT = WORDS[:SEARCH_MAX]

# Menu titles of a real issue's lengths, each row different, so a scroll of the menu
# window cannot be sent as a few changed digits.
TOPICS = ["From the editor's desk", "News, notes and rumours from the club room",
          "Letters to the editor", "Modem corner: more from a 2400 baud line",
          "Review: three text editors, side by side", "Dates, meetings and events",
          "Tips, tricks and shortcuts", "Swap shop: for sale, wanted, free",
          "Puzzle page", "New members and thanks", "The club handbook: rooms and fees"]


def article_line(n):
    """Line n of the long article: lengths 0 to past 255, some coloured, some long."""
    length = (n * 37) % 97
    line = f"@X1E{n:05d}@X07 " if n % 7 == 0 else ""
    if n % 13 == 0:
        line += "@X4F warning @X07 "
    while len(line) < length:
        line += WORDS[n % 17:n % 17 + 24]
    if n % 50 == 0:
        line += "=" * 300
    return line


def menu_title(n):
    return f"{TOPICS[n % len(TOPICS)]} ({n // len(TOPICS) + 1})"


def make_issue(dirname):
    """The issue: the long article first in a menu of MENU_ARTICLES (short ones after)."""
    lines = [article_line(n) for n in range(1, LINES + 1)]
    index = ["1,1", "", "Benchmark issue", "Welcome to the benchmark", "LONG.TXT;Long"]
    for n in range(2, MENU_ARTICLES + 1):
        name = f"A{n:02d}.TXT"
        index.append(f"{name};{menu_title(n)}")
        with open(os.path.join(dirname, name), "wb") as f:
            f.write(f"Article {n}\r\n".encode("ascii"))
    with open(os.path.join(dirname, "KOVA.DAT"), "wb") as f:
        f.write("".join(s + "\r\n" for s in index).encode("ascii"))
    with open(os.path.join(dirname, "LONG.TXT"), "wb") as f:
        f.write("".join(s + "\r\n" for s in lines).encode("ascii"))
    # less gets the same text with LF line ends; the @X codes stay in.
    with open(os.path.join(dirname, "LONG.txt"), "wb") as f:
        f.write("".join(s + "\n" for s in lines).encode("ascii"))


RUNNING = set()  # sessions not yet reaped, killed if the benchmark fails


class Session:
    """One program on a pseudo-terminal of ROWS x COLS."""

    def __init__(self, argv, cwd, env, answer_attributes=True):
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        RUNNING.add(self)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.tail = b""        # the end of the last read, for a query split over reads
        self.total = b""       # everything written so far, for checks
        self.exit = None
        # A terminal that answers the cursor query but not the device attributes query,
        # as some multiplexers do with an entry's own identification string.
        self.answer_attributes = answer_attributes

    def _read(self, timeout):
        """One read within `timeout` seconds; the bytes, b"" when none, None at EOF."""
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return b""
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return None
        if not data:
            return None
        seen = self.tail + data
        # The program asks where the cursor is and what the terminal is; answer as a
        # terminal would, in the order asked.
        queries = sorted([(i, CURSOR_REPLY) for i in range(len(seen))
                          if seen.startswith(CURSOR_QUERY, i)] +
                         [(i, ATTRIBUTES_REPLY) for i in range(len(seen))
                          if self.answer_attributes and seen.startswith(ATTRIBUTES_QUERY, i)])
        for _, reply in queries:
            os.write(self.fd, reply)
        self.tail = seen[-(len(CURSOR_QUERY) - 1):]
        self.total += data
        return data

    def until_quiet(self, start, need_output=True, quiet=QUIET):
        """Reads until `quiet` passes without output; (bytes, seconds from `start` to the
        last byte). Waits up to FIRST_BYTE_LIMIT for the first byte, or with
        `need_output` false only `quiet`."""
        out = b""
        last = None
        while True:
            if last is None:
                limit = (FIRST_BYTE_LIMIT if need_output else quiet) - (time.monotonic() - start)
            else:
                limit = quiet - (time.monotonic() - last)
            if limit <= 0:
                break
            data = self._read(limit)
            if data is None:
                break
            if data:
                out += data
                last = time.monotonic()
        if last is None:
            if need_output:
                raise RuntimeError(f"no output from pid {self.pid} within {FIRST_BYTE_LIMIT} s")
            return out, 0.0
        return out, last - start

    def until_output(self, start):
        """Reads until the first bytes arrive; those bytes."""
        while True:
            limit = FIRST_BYTE_LIMIT - (time.monotonic() - start)
            data = self._read(limit) if limit > 0 else None
            if data is None or limit <= 0:
                raise RuntimeError(f"no output from pid {self.pid} within {FIRST_BYTE_LIMIT} s")
            if data:
                return data

    def key(self, keys, start=None, need_output=True, quiet=QUIET):
        """Sends `keys`; (bytes written, seconds from `start`, by default the key, to the
        last byte)."""
        if start is None:
            start = time.monotonic()
        os.write(self.fd, keys)
        return self.until_quiet(start, need_output, quiet)

    def status(self, field):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) * 1024
        return None

    def cpu_ticks(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime

    def _reaped(self):
        pid, status = os.waitpid(self.pid, os.WNOHANG)
        if not pid:
            return False
        self.exit = os.waitstatus_to_exitcode(status)
        os.close(self.fd)
        RUNNING.discard(self)
        return True

    def leave(self, keys):
        """Sends `keys`, which should end the program, and drains its output; seconds from
        the key until the process has ended (polled every 0.2 ms)."""
        start = time.monotonic()
        os.write(self.fd, keys)
        eof = False
        while not self._reaped():
            if time.monotonic() - start > EXIT_LIMIT:
                raise RuntimeError(f"pid {self.pid} still running {EXIT_LIMIT} s after its "
                                   f"leave key {keys!r}")
            if eof:
                time.sleep(0.0002)
            else:
                eof = self._read(0.0002) is None
        return time.monotonic() - start

    def wait_exit(self, limit=5.0):
        """Drains output until the program exits and keeps its exit code; a program still
        running after `limit` seconds is killed."""
        deadline = time.monotonic() + limit
        while not self._reaped():
            if time.monotonic() > deadline:
                self.kill()
                deadline = float("inf")
            self._read(0.02)
        return self.exit

    def kill(self):
        os.kill(self.pid, signal.SIGKILL)


def child_env(extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("LESS", "LC_")) and k not in ("LANG", "COLUMNS", "LINES")}
    env.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.update(extra)
    return env


def start_kova(kova, issue, answer_attributes=True):
    """kova up to its quiet menu; the session and the start-up (bytes, seconds)."""
    s = Session([kova], issue, child_env({}), answer_attributes)
    out, t = s.until_quiet(s.started)
    # A start that waits for an answer goes quiet before its menu: read on to the menu
    # (until_quiet fails once nothing has come for FIRST_BYTE_LIMIT from the start).
    while b"Long" not in visible(out):
        more, t = s.until_quiet(s.started)
        out += more
    return s, out, t


def quit_kova(s):
    """From the viewer: back to the menu, then the menu's Escape; seconds from that last
    Escape to the process's end."""
    out, _ = s.key(KEY_ESC)
    if b"Long" not in visible(out):
        raise RuntimeError("kova's Escape in the viewer did not bring the menu back")
    return s.leave(KEY_ESC)


class Less:
    """One way of running less: its label, options and what its screen shows at the end."""

    def __init__(self, label, path, options, end_mark):
        self.label, self.path, self.options, self.end_mark = label, path, options, end_mark

    def start(self, issue):
        env = child_env({"LESS": "", "LESSHISTFILE": "-", "HOME": issue})
        return Session([self.path] + self.options + ["LONG.txt"], issue, env)


def visible(out):
    """Output bytes without escape sequences, for content checks."""
    text, i = bytearray(), 0
    while i < len(out):
        if out[i] == 0x1b:
            j = i + 1
            if j < len(out) and out[j] == ord("["):
                j += 1
                while j < len(out) and not 0x40 <= out[j] <= 0x7e:
                    j += 1
            i = j + 1
        else:
            text.append(out[i])
            i += 1
    return bytes(text)


def text_bytes(outs):
    """Per output, the bytes that are text on screen: no escape sequences, no CR, LF, BS."""
    return [len(visible(out).translate(None, b"\r\n\b")) for out in outs]


def bench_keys(s, key, count):
    """`count` times `key`, each to a quiet screen; (bytes, seconds, outputs) per key."""
    nbytes, times, outs = [], [], []
    for _ in range(count):
        out, t = s.key(key)
        nbytes.append(len(out))
        times.append(t)
        outs.append(out)
    return nbytes, times, outs


def cpu_per_key(s, key):
    """CPU seconds (utime + stime) per key over CPU_KEYS keys, each sent when the last
    one's output has been quiet for CPU_QUIET; the ticks are read after a full QUIET."""
    ticks0 = s.cpu_ticks()
    for _ in range(CPU_KEYS):
        s.key(key, quiet=CPU_QUIET)
    s.until_quiet(time.monotonic(), need_output=False)
    return (s.cpu_ticks() - ticks0) / os.sysconf("SC_CLK_TCK") / CPU_KEYS


def idle_ticks(s):
    """CPU ticks over IDLE_SECONDS without a key, and the bytes written meanwhile."""
    ticks0 = s.cpu_ticks()
    time.sleep(IDLE_SECONDS)
    ticks = s.cpu_ticks() - ticks0
    out, _ = s.until_quiet(time.monotonic(), need_output=False)
    return ticks, len(out)


def search_chars(s, open_key, count):
    """Bytes of each of the first `count` characters of SEARCH_TEXT typed into the
    search prompt `open_key` opens (the prompt's own opening not counted)."""
    s.key(open_key)
    return [len(s.key(SEARCH_TEXT[i].encode("ascii"))[0]) for i in range(count)]


def bench_starts(kova, lesses, issue, reps, r):
    """Per repetition, new processes: kova's start-up to the menu, open + End, Escape to
    leave; less's start-up to the first page, then q to leave; less's start + G."""
    for _ in range(reps):
        s, _, t = start_kova(kova, issue)
        r["kova"]["start"].append(t)
        out, t = s.key(KEY_ENTER + KEY_END)
        # The screen is sent as a difference, so only "End" of the marker may show.
        if b"End" not in visible(out):
            raise RuntimeError("kova's End did not reach the end of the article")
        r["kova"]["open_end"].append(t)
        r["kova"]["open_end_bytes"].append(len(out))
        r["kova"]["leave"].append(quit_kova(s))
        if s.exit != 0:
            raise RuntimeError(f"kova ended with exit code {s.exit}")

        # The same start on a terminal that leaves the attributes query unanswered.
        s, _, t = start_kova(kova, issue, answer_attributes=False)
        r["kova"]["start_unanswered"].append(t)
        s.leave(KEY_ESC)
        if s.exit != 0:
            raise RuntimeError(f"kova ended with exit code {s.exit} (attributes unanswered)")

        for less in lesses:
            f = r[less.label]
            s = less.start(issue)
            _, t = s.until_quiet(s.started)
            f["start"].append(t)
            f["leave"].append(s.leave(b"q"))

            # G goes in as soon as less has taken the terminal, so no quiet wait is counted.
            s = less.start(issue)
            first = s.until_output(s.started)
            out, t = s.key(b"G", start=s.started)
            if less.end_mark not in visible(first + out):
                raise RuntimeError(f"{less.label}'s G did not reach the end of the text")
            f["open_end"].append(t)
            f["open_end_bytes"].append(len(first) + len(out))
            s.leave(b"q")


def bench_kova(kova, issue, reps, r):
    f = r["kova"]
    s, _, _ = start_kova(kova, issue)
    # The menu: one Down at a time from the first article to the last. The first moves
    # stay inside the window; from the window's last row on, each one scrolls it.
    nbytes, _, outs = bench_keys(s, KEY_DOWN, MENU_ARTICLES - 1)
    if f"{MENU_ARTICLES}. ".encode() not in visible(b"".join(outs)):
        raise RuntimeError("kova's Down did not reach the menu's last article")
    f["menu"] = nbytes
    f["menu_outs"] = outs
    f["menu_window"] = nbytes[:MENU_ROWS - 1]
    f["menu_scroll"] = nbytes[MENU_ROWS - 1:]
    s.key(KEY_HOME)
    out, _ = s.key(KEY_ENTER)
    # The long article has lines past 255 characters: the bar says so until the first key.
    if b"Top of file" not in visible(out) and b"are cut" not in visible(out):
        raise RuntimeError("kova's Home and Enter did not open the long article")

    # Line and page steps start from the middle, line MID_LINE on the top row, where the
    # rows the line steps bring in hold no long line.
    s.key(KEY_PGDN * MID_PAGES)
    f["down_bytes"], f["down"], f["down_outs"] = bench_keys(s, KEY_DOWN, reps)
    f["pgdn_bytes"], f["pgdn"], _ = bench_keys(s, KEY_PGDN, reps)
    f["cpu"] = cpu_per_key(s, KEY_DOWN)
    f["search"] = search_chars(s, b"S", min(reps, SEARCH_MAX))
    s.key(KEY_ESC)  # cancels the prompt
    f["idle"], f["idle_out"] = idle_ticks(s)
    f["hwm"] = s.status("VmHWM")
    quit_kova(s)
    f["exit"] = s.exit


def bench_less(less, issue, reps, r):
    f = r[less.label]
    s = less.start(issue)
    s.until_quiet(s.started)
    s.key(b"%dg" % MID_LINE)
    f["down_bytes"], f["down"], f["down_outs"] = bench_keys(s, b"j", reps)
    f["pgdn_bytes"], f["pgdn"], _ = bench_keys(s, b" ", reps)
    f["cpu"] = cpu_per_key(s, b"j")
    f["search"] = search_chars(s, b"/", min(reps, SEARCH_MAX))
    # ^U empties the line, a second one leaves the prompt; either may write nothing.
    s.key(CTRL_U, need_output=False)
    s.key(CTRL_U, need_output=False)
    f["idle"], f["idle_out"] = idle_ticks(s)
    # Its memory with the whole text read, as kova holds it.
    out, _ = s.key(b"G")
    if less.end_mark not in visible(out):
        raise RuntimeError(f"{less.label}'s G did not reach the end of the text")
    f["hwm"] = s.status("VmHWM")
    s.leave(b"q")
    f["exit"] = s.exit


def hexdump(data, width=16):
    rows = []
    for i in range(0, len(data), width):
        chunk = data[i:i + width]
        asc = "".join(chr(b) if 32 <= b < 127 else "." for b in chunk)
        rows.append(f"  {i:04x}  {chunk.hex(' '):<{width * 3}} {asc}")
    return "\n".join(rows)


def median_output(outs):
    return sorted(outs, key=len)[len(outs) // 2]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("kova", help="path of the kova binary")
    ap.add_argument("--reps", type=int, default=9, help="repetitions per command (9)")
    ap.add_argument("--check", action="store_true", help="exit 1 when a target is missed")
    ap.add_argument("--less", default=shutil.which("less") or "/usr/bin/less")
    args = ap.parse_args()
    if args.reps < 1:
        sys.exit("--reps must be at least 1")
    kova = os.path.abspath(args.kova)
    if not os.access(kova, os.X_OK):
        sys.exit(f"not an executable: {kova}")
    if not os.access(args.less, os.X_OK):
        sys.exit(f"less not found: {args.less}")

    lesses = [Less("less", args.less, [], b"(END)"),
              Less("less -Ps", args.less, ["-PsLine %lt of %L"], b"of %d" % LINES)]
    names = ["kova"] + [less.label for less in lesses]
    r = {name: {"start": [], "open_end": [], "open_end_bytes": [], "leave": []}
         for name in names}
    r["kova"]["start_unanswered"] = []
    issue = tempfile.mkdtemp(prefix="kova-tbench-")
    try:
        make_issue(issue)
        bench_starts(kova, lesses, issue, args.reps, r)
        bench_kova(kova, issue, args.reps, r)
        for less in lesses:
            bench_less(less, issue, args.reps, r)
    finally:
        for s in list(RUNNING):
            s.kill()
            s.wait_exit()
        shutil.rmtree(issue, ignore_errors=True)

    def med(name, key):
        value = r[name].get(key)
        if value is None:
            return None
        return statistics.median(value) if isinstance(value, list) else value

    def b(v):
        return f"{v:.0f} B"

    def ms(v):
        return f"{v * 1000:.1f} ms"

    def cpu(v):
        return f"{v * 1000:.3f} ms"

    def mib(v):
        return f"{v / MIB:.2f} MiB"

    def ticks(v):
        return f"{v:d}"

    # (label, key, format, target): a target is ("<=", limit) against kova's figure,
    # ("x", factor) against plain less's or ("start", factor) against kova's start-up; None
    # for a figure shown for information.
    rows = [
        ("line down: Down / j", "down_bytes", b, ("<=", 80)),
        ("  of which the line's text", "down_text", b, None),
        ("  time", "down", ms, None),
        ("page down: PgDn / space", "pgdn_bytes", b, ("<=", 1215)),
        ("  time", "pgdn", ms, None),
        ("menu move: Down (all)", "menu", b, ("<=", 100)),
        ("  within the window", "menu_window", b, None),
        ("  scrolling the window", "menu_scroll", b, None),
        ("search prompt, per typed char", "search", b, ("<=", 3)),
        (f"CPU per line down ({CPU_KEYS} keys)", "cpu", cpu, ("x", 1.0)),
        ("start-up to a quiet menu/page", "start", ms, ("x", 1.1)),
        ("  attributes query unanswered", "start_unanswered", ms, ("start", 1.5)),
        ("open + End / start + G", "open_end", ms, ("x", 0.5)),
        ("  bytes", "open_end_bytes", b, None),
        ("peak memory VmHWM, text open", "hwm", mib, ("<=", 3.5 * MIB)),
        (f"CPU ticks over {IDLE_SECONDS:.0f} s waiting", "idle", ticks, ("<=", 0)),
        ("Escape / q to leave", "leave", ms, ("<=", 0.030)),
    ]
    for name in names:
        r[name]["down_text"] = text_bytes(r[name]["down_outs"])

    def target_text(target, fmt):
        if target is None:
            return ""
        kind, value = target
        if kind == "<=":
            return f"<= {fmt(value)}"
        return f"<= {value:.1f}x " + ("less" if kind == "x" else "start")

    def ratio(a, c):
        if a is None or c is None:
            return "-"
        if c == 0:
            return "-" if a == 0 else "inf"
        return f"{a / c:.2f}x"

    print(f"Terminal benchmark: {COLS}x{ROWS} pty, TERM=xterm-256color, {LINES}-line article, "
          f"median of {args.reps}; time = key to last byte before {QUIET * 1000:.0f} ms of quiet")
    print("less -Ps = less '-PsLine %lt of %L'")
    header = ("command", "kova", "less", "less -Ps", "kova/less", "kova/-Ps", "target")
    widths = (31, 10, 10, 10, 10, 9, 14)

    def line(cells):
        return cells[0].ljust(widths[0]) + "".join(
            c.rjust(w) for c, w in zip(cells[1:], widths[1:]))

    print(line(header))
    missed = []
    for label, key, fmt, target in rows:
        k, l, p = (med(name, key) for name in names)
        cells = [label] + [fmt(v) if v is not None else "-" for v in (k, l, p)]
        cells += [ratio(k, l), ratio(k, p), target_text(target, fmt)]
        print(line(cells).rstrip())
        if target is not None:
            kind, value = target
            base = {"<=": 1, "x": l, "start": med("kova", "start")}[kind]
            limit = value * base
            if k > limit:
                missed.append(f"{label}: kova {fmt(k)}, target {target_text(target, fmt)}"
                              + (f" = {fmt(limit)}" if kind != "<=" else ""))

    print("menu move: each Down from the first of the menu's "
          f"{MENU_ARTICLES} articles to the last ({MENU_ROWS - 1} within the")
    print("  window, the rest scrolling it); less has no menu.")
    print("search: bytes per character typed into the prompt of S / /, the opening not counted.")
    print(f"CPU per line down: utime + stime over {CPU_KEYS} keys / {CPU_KEYS}, each key sent "
          f"after {CPU_QUIET * 1000:.0f} ms of quiet;")
    print(f"  ticks are 1/{os.sysconf('SC_CLK_TCK')} s.")
    print("start-up: from the fork to the last byte of the quiet menu (kova) / first page;")
    print("  unanswered: kova on a terminal that answers the cursor query but not the device")
    print("  attributes query.")
    print("open + End: kova = Enter in the menu (close menu, load all lines with the loading")
    print("  countdown, first page) + End, from Enter; less = process start, first page, G,")
    print("  from the fork. Bytes: kova = after Enter; less = all from start.")
    print("peak memory: kova with the article open at the end of its session; less at the")
    print("  end of its session, after G has read the whole text.")
    print("Escape / q to leave: kova = the menu's Escape (after the viewer's) to the "
          "process's end;")
    print("  less = q to the process's end.")
    print("exit codes: " + ", ".join(f"{name} {r[name]['exit']}" for name in names)
          + "; bytes written while waiting: "
          + ", ".join(f"{name} {r[name]['idle_out']}" for name in names))
    down = median_output(r["kova"]["down_outs"])
    print(f"a median Down's output (kova, {len(down)} bytes):")
    print(hexdump(down))
    move = median_output(r["kova"]["menu_outs"])
    print(f"a median menu move's output (kova, {len(move)} bytes):")
    print(hexdump(move))

    for m in missed:
        print("target missed:", m)
    if not missed:
        print("all targets met")
    return 1 if args.check and missed else 0


if __name__ == "__main__":
    sys.exit(main())
