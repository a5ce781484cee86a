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
import random
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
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
CPU_KEYS = 1000          # line-down keys the CPU figure is summed over
PAGE_CPU_KEYS = 400      # page-down keys, from the top: 400 pages of 24 stay inside the text
CPU_QUIET = 0.020        # enough to keep those keys apart, so none is taken with another
SYSCALL_KEYS = 200       # line-down keys the system calls are counted over, under strace
SLOW_BPS = 9600          # the slow line: bits a second, ten to a byte
SLOW_KEYS = 10           # page downs typed on it ...
SLOW_GAP = 0.100         # ... this far apart
SLOW_QUIET = 1.5         # longer than a page takes on that line
IDLE_SECONDS = 3.0
MENU_ARTICLES = 50       # as many as the index holds, so the menu scrolls
MENU_ROWS = 9            # item rows of the menu window the index below places
SEARCH_MAX = 40          # the longest text kova's search prompt takes

CURSOR_QUERY = b"\x1b[6n"
CURSOR_REPLY = b"\x1b[25;1R"
ATTRIBUTES_QUERY = b"\x1b[c"
ATTRIBUTES_REPLY = b"\x1b[?62;22c"  # as xterm answers
# The progressive keyboard protocol: the query, a push and a pop of its flags.
KEYBOARD_SEQUENCE = re.compile(rb"\x1b\[([?<>=])([0-9;]*)u")
KEYBOARD_LONGEST = 8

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

    def __init__(self, argv, cwd, env, answer_attributes=True, keyboard=False, speed=None):
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(cwd)
                if speed is not None:
                    modes = termios.tcgetattr(1)
                    modes[4] = modes[5] = speed
                    termios.tcsetattr(1, termios.TCSANOW, modes)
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
        # A terminal that speaks the keyboard protocol: it answers the query with the flags
        # in force and keeps their stack (one for both screens: pushes and pops must pair).
        self.keyboard = keyboard
        self.keyboard_stack = []
        self.keyboard_underflows = 0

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
        # terminal would, in the order asked. A sequence wholly in the tail was served
        # with the read before.
        fresh = len(self.tail)
        queries = sorted([(i, CURSOR_REPLY) for i in range(len(seen))
                          if seen.startswith(CURSOR_QUERY, i)
                          and i + len(CURSOR_QUERY) > fresh] +
                         [(i, ATTRIBUTES_REPLY) for i in range(len(seen))
                          if self.answer_attributes and seen.startswith(ATTRIBUTES_QUERY, i)
                          and i + len(ATTRIBUTES_QUERY) > fresh] +
                         [(m.start(), m) for m in KEYBOARD_SEQUENCE.finditer(seen)
                          if self.keyboard and m.end() > fresh])
        for _, reply in queries:
            if isinstance(reply, bytes):
                os.write(self.fd, reply)
            else:
                self._keyboard_sequence(reply.group(1), reply.group(2))
        self.tail = seen[-KEYBOARD_LONGEST:]
        self.total += data
        return data

    def _keyboard_sequence(self, lead, params):
        number = int(params) if params.isdigit() else None
        if lead == b"?":
            os.write(self.fd, b"\x1b[?%du" % self.keyboard_flags())
        elif lead == b">":
            self.keyboard_stack.append(number or 0)
        elif lead == b"<":
            for _ in range(number or 1):
                if self.keyboard_stack:
                    self.keyboard_stack.pop()
                else:
                    self.keyboard_underflows += 1

    def keyboard_flags(self):
        return self.keyboard_stack[-1] if self.keyboard_stack else 0

    def escape_key(self):
        """What the Escape key sends now: ESC [ 27 u once flag 1 is pushed."""
        return b"\x1b[27u" if self.keyboard_flags() & 1 else KEY_ESC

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

    def cpu_seconds(self):
        """Time on the CPU so far, to the nanosecond where the kernel keeps it."""
        try:
            with open(f"/proc/{self.pid}/schedstat") as f:
                return int(f.read().split()[0]) / 1e9
        except (OSError, ValueError, IndexError):
            return self.cpu_ticks() / os.sysconf("SC_CLK_TCK")

    def _reaped(self):
        pid, status = os.waitpid(self.pid, os.WNOHANG)
        if not pid:
            return False
        self.exit = os.waitstatus_to_exitcode(status)
        # What the program wrote last (its restore, the keyboard flag's pop) may still be
        # waiting in the pty: read it before the pty goes.
        while self._read(0):
            pass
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


def start_kova(kova, issue, answer_attributes=True, keyboard=False):
    """kova up to its quiet menu; the session and the start-up (bytes, seconds)."""
    s = Session([kova], issue, child_env({}), answer_attributes, keyboard)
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
    out, _ = s.key(s.escape_key())
    if b"Long" not in visible(out):
        raise RuntimeError("kova's Escape in the viewer did not bring the menu back")
    return s.leave(s.escape_key())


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


def cpu_per_key(s, key, count=CPU_KEYS):
    """CPU seconds per key over `count` keys, each sent when the last one's output has been
    quiet for CPU_QUIET; the time is read after a full QUIET."""
    cpu0 = s.cpu_seconds()
    for _ in range(count):
        s.key(key, quiet=CPU_QUIET)
    s.until_quiet(time.monotonic(), need_output=False)
    return (s.cpu_seconds() - cpu0) / count


def syscalls_per_key(argv, cwd, env, prepare, key, leave):
    """System calls per key under strace over SYSCALL_KEYS keys, once `prepare(session)` has
    brought the program where the keys go: {"wait": polls and selects, "read", "write",
    "other", "all"}; None without strace."""
    strace = shutil.which("strace")
    if strace is None:
        return None
    log = os.path.join(cwd, "strace.log")
    s = Session([strace, "-f", "-qq", "-o", log] + argv, cwd, env)
    prepare(s)
    time.sleep(0.2)
    with open(log) as f:
        mark = sum(1 for _ in f)
    for _ in range(SYSCALL_KEYS):
        s.key(key, quiet=CPU_QUIET)
    s.until_quiet(time.monotonic(), need_output=False)
    with open(log) as f:
        lines = f.read().splitlines()[mark:]
    leave(s)
    s.wait_exit()
    os.unlink(log)
    counts = {"wait": 0, "read": 0, "write": 0, "other": 0}
    for line in lines:
        call = re.match(r"\d+\s+([a-z_0-9]+)\(", line)
        if call is None:
            continue
        name = call.group(1)
        if name in ("poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait"):
            counts["wait"] += 1
        elif name in ("read", "write"):
            counts[name] += 1
        elif name not in ("exit", "exit_group"):
            counts["other"] += 1
    counts["all"] = sum(counts.values())
    return {k: v / SYSCALL_KEYS for k, v in counts.items()}


def slow_line_bytes(argv, cwd, env, prepare, key, preload=None):
    """On a line of SLOW_BPS: SLOW_KEYS of `key` typed SLOW_GAP apart once `prepare(s)` has
    brought the program there; the bytes written until the screen has been quiet for
    SLOW_QUIET. With `preload`, the library that makes the line tell what is queued."""
    if preload is not None:
        env = dict(env, LD_PRELOAD=preload, KOVA_TEST_LINE_BPS=str(SLOW_BPS))
    s = Session(argv, cwd, env, speed=termios.B9600)
    prepare(s)
    # A frame still held for the line goes out before the keys.
    s.until_quiet(time.monotonic(), need_output=False, quiet=2 * SLOW_QUIET)
    total = len(s.total)
    for _ in range(SLOW_KEYS):
        os.write(s.fd, key)
        deadline = time.monotonic() + SLOW_GAP
        while deadline > time.monotonic():
            s._read(deadline - time.monotonic())
    s.until_quiet(time.monotonic(), need_output=False, quiet=SLOW_QUIET)
    sent = s.total[total:]
    s.kill()
    s.wait_exit()
    return sent


def build_slow_line(tmp):
    """The e2e suite's slow-line library, built here; None without a C compiler."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e",
                          "link", "slow_link.c")
    cc = shutil.which("cc") or shutil.which("gcc")
    if cc is None or not os.path.exists(source):
        return None
    out = os.path.join(tmp, "slow_link.so")
    if subprocess.run([cc, "-shared", "-fPIC", "-O2", "-o", out, source, "-ldl"]).returncode:
        return None
    return out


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

        # The same on a terminal that speaks the keyboard protocol: Escape needs no wait.
        s, _, _ = start_kova(kova, issue, keyboard=True)
        if s.keyboard_flags() != 1:
            raise RuntimeError("kova pushed no keyboard flag on a terminal that speaks the protocol")
        s.key(KEY_ENTER + KEY_END)
        r["kova"]["leave_protocol"].append(quit_kova(s))
        if s.exit != 0 or s.keyboard_stack or s.keyboard_underflows:
            raise RuntimeError(f"kova ended with exit code {s.exit}, keyboard flags left "
                               f"{s.keyboard_stack}, {s.keyboard_underflows} pops of none")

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
    s.key(KEY_HOME)
    f["cpu_page"] = cpu_per_key(s, KEY_PGDN, PAGE_CPU_KEYS)
    f["search"] = search_chars(s, b"S", min(reps, SEARCH_MAX))
    s.key(KEY_ESC)  # cancels the prompt
    f["idle"], f["idle_out"] = idle_ticks(s)
    f["hwm"] = s.status("VmHWM")
    quit_kova(s)
    f["exit"] = s.exit


def kova_in_the_middle(s):
    """kova's long article open, line MID_LINE on the top row."""
    out, _ = s.until_quiet(s.started)
    while b"Long" not in visible(out):
        more, _ = s.until_quiet(s.started)
        out += more
    s.key(KEY_ENTER)
    s.key(KEY_PGDN * MID_PAGES)


def bench_kova_line(kova, issue, preload, r):
    """kova's system calls per Down, and the slow line: where it tells what is queued, and
    a pseudo-terminal, which cannot."""
    f = r["kova"]
    env = child_env({})
    calls = syscalls_per_key([kova], issue, env, kova_in_the_middle, KEY_DOWN,
                             lambda s: (s.key(KEY_ESC), s.key(KEY_ESC, need_output=False)))
    if calls is not None:
        f["calls"] = calls["all"]
        f["calls_split"] = calls
    if preload is not None:
        f["slow"] = len(slow_line_bytes([kova], issue, env, kova_in_the_middle, KEY_PGDN,
                                        preload))
    f["slow_pty"] = len(slow_line_bytes([kova], issue, env, kova_in_the_middle, KEY_PGDN))


def bench_less_line(less, issue, r):
    f = r[less.label]
    env = child_env({"LESS": "", "LESSHISTFILE": "-", "HOME": issue})
    argv = [less.path] + less.options + ["LONG.txt"]

    def middle(s):
        s.until_quiet(s.started)
        s.key(b"%dg" % MID_LINE)
    calls = syscalls_per_key(argv, issue, env, middle, b"j", lambda s: s.key(b"q", need_output=False))
    if calls is not None:
        f["calls"] = calls["all"]
        f["calls_split"] = calls
    f["slow"] = f["slow_pty"] = len(slow_line_bytes(argv, issue, env, middle, b" "))


def bench_less(less, issue, reps, r):
    f = r[less.label]
    s = less.start(issue)
    s.until_quiet(s.started)
    s.key(b"%dg" % MID_LINE)
    f["down_bytes"], f["down"], f["down_outs"] = bench_keys(s, b"j", reps)
    f["pgdn_bytes"], f["pgdn"], _ = bench_keys(s, b" ", reps)
    f["cpu"] = cpu_per_key(s, b"j")
    s.key(b"g")
    f["cpu_page"] = cpu_per_key(s, b" ", PAGE_CPU_KEYS)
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


# The exports: kova --text and --ansi on one long article file against iconv's conversion of
# the same bytes, in MB/s (10^6 bytes of input a second) to /dev/null and to a pipe, with
# each one's peak memory.
EXPORT_MIB = 256         # the article's size; --export-mib or $KOVA_BENCH_EXPORT_MIB
EXPORT_REPS = 5          # runs of each command per output, alternating; medians
EXPORT_SEED = 21
EXPORT_BLOCK = 4 * MIB   # the file is this much of generated lines, repeated
EXPORT_WORDS = (WORDS + "editor news letters review three text editors side by side dates "
                "meetings events tips tricks shortcuts sale wanted free puzzle page members "
                "thanks handbook rooms fees baud bulletin board sysop upload download").split()
EXPORT_ACCENTED = bytes([0x81, 0x82, 0x84, 0x8A, 0x94, 0x9C, 0xA4, 0xAB, 0xE1, 0xF8])
EXPORT_CODES = [0x07, 0x0A, 0x0E, 0x0F, 0x1F, 0x4E, 0x9F]


def export_line(rng):
    """One line of a newsletter's article: words, now and then a colour code or an accented
    letter, some blank lines and some box-drawing rules."""
    r = rng.random()
    if r < 0.08:
        return b""
    if r < 0.12:
        return b"\xc9" + b"\xcd" * rng.randint(20, 76) + b"\xbb"
    out = bytearray()
    if rng.random() < 0.15:
        out += b"@X%02X" % rng.choice(EXPORT_CODES)
    want = rng.randint(20, 78)
    while len(out) < want:
        word = rng.choice(EXPORT_WORDS).encode()
        if rng.random() < 0.03:
            word = word[:2] + bytes([rng.choice(EXPORT_ACCENTED)]) + word[2:]
        if rng.random() < 0.02:
            word = b"@X%02X" % rng.choice(EXPORT_CODES) + word
        out += word + b" "
    return bytes(out).rstrip()


def make_export_article(path, mib):
    """Writes `mib` MiB of article lines (CR LF ends) to `path`."""
    rng = random.Random(EXPORT_SEED)
    block = bytearray()
    while len(block) < EXPORT_BLOCK:
        block += export_line(rng) + b"\r\n"
    left = mib * MIB
    with open(path, "wb") as f:
        while left > 0:
            chunk = block[:left]
            f.write(chunk)
            left -= len(chunk)


def start_export(argv, pipe, null):
    """Starts argv with its output to `null` or through a pipe to cat; gives both processes
    (cat None without the pipe)."""
    if not pipe:
        return subprocess.Popen(argv, stdout=null), None
    cat = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=null)
    p = subprocess.Popen(argv, stdout=cat.stdin)
    cat.stdin.close()
    return p, cat


def end_export(argv, p, cat):
    if cat is not None:
        cat.wait()
    if p.wait() != 0:
        sys.exit(f"{' '.join(argv)}: exit {p.returncode}")


def time_export(argv, pipe):
    """The wall time of argv, its output to /dev/null or through a pipe to cat."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        p, cat = start_export(argv, pipe, null)
        p.wait()
        if cat is not None:
            cat.wait()
        seconds = time.perf_counter() - start
        end_export(argv, p, cat)
    return seconds


def peak_export(argv, pipe):
    """The VmHWM of argv, read from /proc while it runs (the last reading before it ends: the
    exports hold steady once started, iconv once it has read its file). Not ru_maxrss, which
    keeps the forking Python's own peak across the exec."""
    hwm = 0
    with open(os.devnull, "wb") as null:
        p, cat = start_export(argv, pipe, null)
        while p.poll() is None:
            try:
                with open(f"/proc/{p.pid}/status") as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            hwm = max(hwm, int(line.split()[1]) * 1024)
            except OSError:
                pass
            time.sleep(0.002)
        end_export(argv, p, cat)
    return hwm


def bench_exports(kova, mib, reps=EXPORT_REPS):
    """Medians of MB/s and VmHWM per command and output: {command: {"null"|"pipe": (MB/s,
    bytes)}}; iconv is left out when it is not installed."""
    iconv = shutil.which("iconv")
    commands = {"--text": [kova, "--text"], "--ansi": [kova, "--ansi"]}
    if iconv:
        commands["iconv"] = [iconv, "-f", "CP437", "-t", "UTF-8"]
    tmp = tempfile.mkdtemp(prefix="kova-ebench-")
    try:
        path = os.path.join(tmp, "ARTICLE.TXT")
        make_export_article(path, mib)
        size = os.path.getsize(path)
        # Memory first, in runs of its own, which also warm the cache and the programs.
        peaks = {name: {out: peak_export(argv + [path], out == "pipe") for out in ("null", "pipe")}
                 for name, argv in commands.items()}
        times = {name: {"null": [], "pipe": []} for name in commands}
        for _ in range(reps):
            for out in ("null", "pipe"):
                for name, argv in commands.items():
                    times[name][out].append(time_export(argv + [path], out == "pipe"))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return {name: {out: (size / 1e6 / statistics.median(times[name][out]), peaks[name][out])
                   for out in ("null", "pipe")}
            for name in commands}


def report_exports(e, mib, reps=EXPORT_REPS):
    """Prints the exports' table; gives the targets missed."""
    print()
    print(f"Exports: a {mib} MiB article (words, some @X codes, some bytes >= 0x80), "
          f"warm cache, median of {reps}")
    widths = (31, 20, 20, 18)
    print("figure".ljust(widths[0]) + "".join(
        c.rjust(w) for c, w in zip(("to /dev/null", "to a pipe", "target"), widths[1:])))
    # (label, figure of one output, format, (base, factor) for figure >= factor x base)
    rows = [
        ("kova --text", lambda o: e["--text"][o][0], "mbs", ("iconv", 1.0)),
        ("kova --ansi", lambda o: e["--ansi"][o][0], "mbs", ("--text", 0.5)),
        ("iconv -f CP437 -t UTF-8", lambda o: e["iconv"][o][0], "mbs", None),
        ("peak memory VmHWM, --text", lambda o: e["--text"][o][1], "mib", None),
        ("peak memory VmHWM, --ansi", lambda o: e["--ansi"][o][1], "mib", None),
        ("peak memory VmHWM, iconv", lambda o: e["iconv"][o][1], "mib", None),
    ]
    missed = []
    for label, figure, kind, target in rows:
        cells, shown = [], []
        for out in ("null", "pipe"):
            try:
                v = figure(out)
            except KeyError:
                cells.append("-")
                continue
            if kind == "mbs":
                text = f"{v:.0f} MB/s"
                if target and target[0] in e:
                    base = e[target[0]][out][0]
                    text += f" {v / base:.2f}x"
                    if v < target[1] * base:
                        missed.append(f"{label} to {'a pipe' if out == 'pipe' else '/dev/null'}: "
                                      f"{v / base:.2f}x {target[0]}, target >= {target[1]:.2f}x")
            else:
                text = f"{v / MIB:.2f} MiB"
            cells.append(text)
        goal = f">= {target[1]:.2f}x {target[0]}" if target else ""
        print(label.ljust(widths[0]) + "".join(
            c.rjust(w) for c, w in zip(cells + [goal], widths[1:])).rstrip())
    if "iconv" not in e:
        print("iconv not found: the --text target is not checked")
    print("MB/s: 10^6 bytes of input a second; the ratio is to the target's base, same output.")
    print("pipe: the output through `| cat >/dev/null`. VmHWM: /proc/PID/status while it runs.")
    return missed


def export_mib_default():
    return int(os.environ.get("KOVA_BENCH_EXPORT_MIB", EXPORT_MIB))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("kova", help="path of the kova binary")
    ap.add_argument("--reps", type=int, default=9, help="repetitions per command (9)")
    ap.add_argument("--check", action="store_true", help="exit 1 when a target is missed")
    ap.add_argument("--less", default=shutil.which("less") or "/usr/bin/less")
    ap.add_argument("--export-mib", type=int, default=export_mib_default(),
                    help=f"size of the exports' article in MiB ({EXPORT_MIB})")
    ap.add_argument("--exports-only", action="store_true", help="only the exports' figures")
    args = ap.parse_args()
    if args.reps < 1:
        sys.exit("--reps must be at least 1")
    kova = os.path.abspath(args.kova)
    if not os.access(kova, os.X_OK):
        sys.exit(f"not an executable: {kova}")
    if args.exports_only:
        missed = report_exports(bench_exports(kova, args.export_mib), args.export_mib)
        for m in missed:
            print("target missed:", m)
        return 1 if args.check and missed else 0
    if not os.access(args.less, os.X_OK):
        sys.exit(f"less not found: {args.less}")

    lesses = [Less("less", args.less, [], b"(END)"),
              Less("less -Ps", args.less, ["-PsLine %lt of %L"], b"of %d" % LINES)]
    names = ["kova"] + [less.label for less in lesses]
    r = {name: {"start": [], "open_end": [], "open_end_bytes": [], "leave": []}
         for name in names}
    r["kova"]["start_unanswered"] = []
    r["kova"]["leave_protocol"] = []
    issue = tempfile.mkdtemp(prefix="kova-tbench-")
    try:
        make_issue(issue)
        bench_starts(kova, lesses, issue, args.reps, r)
        bench_kova(kova, issue, args.reps, r)
        for less in lesses:
            bench_less(less, issue, args.reps, r)
        preload = build_slow_line(issue)
        bench_kova_line(kova, issue, preload, r)
        for less in lesses:
            bench_less_line(less, issue, r)
        exports = bench_exports(kova, args.export_mib)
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

    def calls(v):
        return f"{v:.2f}"

    # (label, key, format, target): a target is ("<=", limit) against kova's figure,
    # ("x", factor) against plain less's, ("xp", factor) against less -Ps's or ("start",
    # factor) against kova's start-up; None for a figure shown for information.
    rows = [
        ("line down: Down / j", "down_bytes", b, ("xp", 0.93)),
        ("  of which the line's text", "down_text", b, None),
        ("  time", "down", ms, None),
        ("page down: PgDn / space", "pgdn_bytes", b, ("x", 1.0)),
        ("  time", "pgdn", ms, None),
        ("menu move: Down (all)", "menu", b, None),
        ("  within the window", "menu_window", b, ("<=", 95)),
        ("  scrolling the window", "menu_scroll", b, ("<=", 186)),
        ("search prompt, per typed char", "search", b, ("<=", 3)),
        (f"CPU per line down ({CPU_KEYS} keys)", "cpu", cpu, ("x", 1.0)),
        (f"CPU per page down ({PAGE_CPU_KEYS} keys)", "cpu_page", cpu, ("x", 0.7)),
        (f"system calls per line down", "calls", calls, ("<=", 3)),
        ("start-up to a quiet menu/page", "start", ms, ("x", 1.1)),
        ("  attributes query unanswered", "start_unanswered", ms, ("start", 1.5)),
        ("open + End / start + G", "open_end", ms, ("x", 0.5)),
        ("  bytes", "open_end_bytes", b, None),
        ("peak memory VmHWM, text open", "hwm", mib, ("x", 1.12)),
        (f"CPU ticks over {IDLE_SECONDS:.0f} s waiting", "idle", ticks, ("<=", 0)),
        ("Escape / q to leave", "leave", ms, ("<=", 0.030)),
        ("  keyboard protocol spoken", "leave_protocol", ms, ("x", 3.0)),
        (f"{SLOW_KEYS} PgDn at {SLOW_BPS} baud: bytes", "slow", b, ("x", 0.3)),
        ("  time on the line", "slow_time", ms, None),
        ("  pty, queue not told", "slow_pty", b, None),
    ]
    for name in names:
        r[name]["down_text"] = text_bytes(r[name]["down_outs"])
        if "slow" in r[name]:
            r[name]["slow_time"] = r[name]["slow"] * 10 / SLOW_BPS
    # Escape with the protocol against less's q.
    for less in lesses:
        r[less.label]["leave_protocol"] = r[less.label]["leave"]

    def target_text(target, fmt):
        if target is None:
            return ""
        kind, value = target
        if kind == "<=":
            return f"<= {fmt(value)}"
        return f"<= {value:.2f}x " + {"x": "less", "xp": "-Ps", "start": "start"}[kind]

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
            base = {"<=": 1, "x": l, "xp": p, "start": med("kova", "start")}[kind]
            if k is None or base is None:
                missed.append(f"{label}: not measured")
                continue
            limit = value * base
            if k > limit:
                missed.append(f"{label}: kova {fmt(k)}, target {target_text(target, fmt)}"
                              + (f" = {fmt(limit)}" if kind != "<=" else ""))

    print("menu move: each Down from the first of the menu's "
          f"{MENU_ARTICLES} articles to the last ({MENU_ROWS - 1} within the")
    print("  window, the rest scrolling it); less has no menu.")
    print("search: bytes per character typed into the prompt of S / /, the opening not counted.")
    print(f"CPU per line / page down: time on the CPU (schedstat) over {CPU_KEYS} Downs / "
          f"{PAGE_CPU_KEYS} PgDns")
    print(f"  from the top, each key sent after {CPU_QUIET * 1000:.0f} ms of quiet.")
    print(f"system calls: under strace, over {SYSCALL_KEYS} Downs / j from the middle; kova's "
          "split: " + ", ".join(f"{k} {v:.2f}" for k, v in r["kova"].get("calls_split", {}).items()))
    print(f"slow line: {SLOW_KEYS} PgDn / space typed {SLOW_GAP * 1000:.0f} ms apart on a "
          f"{SLOW_BPS}-baud line; bytes until {SLOW_QUIET:.1f} s of quiet,")
    print("  the time they take on the line. kova: the line tells what is queued (a serial")
    print("  line, the e2e suite's slow-line library); pty: it cannot, as a pseudo-terminal.")
    print("Escape with the keyboard protocol: kova on a terminal that answers ESC [ ? u,")
    print("  Escape sent as ESC [ 27 u once the flag is pushed; less = q.")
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
    missed += report_exports(exports, args.export_mib)

    for m in missed:
        print("target missed:", m)
    if not missed:
        print("all targets met")
    return 1 if args.check and missed else 0


if __name__ == "__main__":
    sys.exit(main())
