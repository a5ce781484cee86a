#!/usr/bin/env python3
"""Terminal-level benchmark of the article viewer: the real kova in an 80 x 25
pseudo-terminal against less on the same 10,000-line text.

Per command it reports the bytes written to the terminal and the time from the key to
the last byte before the screen goes quiet (no output for 100 ms; the quiet wait itself
is not counted), as medians. It also reports kova's peak memory with the article open and
the CPU it uses while it waits for a key.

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
LINES = 10000
MIB = 1024 * 1024
PAGE_STEP = 24           # kova's PgDn
MID_PAGES = 192
MID_LINE = 1 + MID_PAGES * PAGE_STEP + 1  # the top row shows TopLine + 1

CURSOR_QUERY = b"\x1b[6n"
CURSOR_REPLY = b"\x1b[25;1R"

KEY_ENTER = b"\r"
KEY_ESC = b"\x1b"
KEY_END = b"\x1bOF"     # xterm keypad mode, as ncurses sets it
KEY_DOWN = b"\x1bOB"
KEY_PGDN = b"\x1b[6~"

WORDS = "the club met on tuesday to swap disks and talk about modems and mice "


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


def make_issue(dirname):
    lines = [article_line(n) for n in range(1, LINES + 1)]
    index = ["1,1", "", "Benchmark issue", "Welcome to the benchmark", "LONG.TXT;Long"]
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

    def __init__(self, argv, cwd, env):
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
        # The program asks where the cursor is; answer as a terminal would.
        for _ in range(seen.count(CURSOR_QUERY)):
            os.write(self.fd, CURSOR_REPLY)
        self.tail = seen[-(len(CURSOR_QUERY) - 1):]
        self.total += data
        return data

    def until_quiet(self, start):
        """Reads until QUIET passes without output; (bytes, seconds from `start` to the
        last byte). Waits up to FIRST_BYTE_LIMIT for the first byte."""
        out = b""
        last = None
        while True:
            limit = FIRST_BYTE_LIMIT - (time.monotonic() - start) if last is None \
                else QUIET - (time.monotonic() - last)
            if limit <= 0:
                break
            data = self._read(limit)
            if data is None:
                break
            if data:
                out += data
                last = time.monotonic()
        if last is None:
            raise RuntimeError(f"no output from pid {self.pid} within {FIRST_BYTE_LIMIT} s")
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

    def key(self, keys, start=None):
        """Sends `keys`; (bytes written, seconds from `start`, by default the key, to the
        last byte)."""
        if start is None:
            start = time.monotonic()
        os.write(self.fd, keys)
        return self.until_quiet(start)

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

    def wait_exit(self, limit=5.0):
        """Drains output until the program exits and keeps its exit code; a program still
        running after `limit` seconds is killed."""
        deadline = time.monotonic() + limit
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.exit = os.waitstatus_to_exitcode(status)
                os.close(self.fd)
                RUNNING.discard(self)
                return self.exit
            if time.monotonic() > deadline:
                self.kill()
                deadline = float("inf")
            self._read(0.02)

    def kill(self):
        os.kill(self.pid, signal.SIGKILL)


def child_env(extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("LESS", "LC_")) and k not in ("LANG", "COLUMNS", "LINES")}
    env.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.update(extra)
    return env


def start_kova(kova, issue):
    s = Session([kova], issue, child_env({}))
    s.until_quiet(s.started)
    if b"Long" not in s.total:
        raise RuntimeError("kova did not show its menu")
    return s


def quit_kova(s):
    s.key(KEY_ESC)   # viewer -> menu
    os.write(s.fd, KEY_ESC)
    return s.wait_exit()


def start_less(less, issue):
    env = child_env({"LESS": "", "LESSHISTFILE": "-", "HOME": issue})
    s = Session([less, "LONG.txt"], issue, env)
    return s


def quit_less(s):
    os.write(s.fd, b"q")
    return s.wait_exit()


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


def median(values):
    return statistics.median(values)


def bench_open_end(kova, less, issue, reps):
    k_bytes, k_time, l_bytes, l_time = [], [], [], []
    for _ in range(reps):
        s = start_kova(kova, issue)
        out, t = s.key(KEY_ENTER + KEY_END)
        # The screen is sent as a difference, so only "End" of the marker may show.
        if b"End" not in visible(out):
            raise RuntimeError("kova's End did not reach the end of the article")
        k_bytes.append(len(out))
        k_time.append(t)
        quit_kova(s)

        # G goes in as soon as less has taken the terminal, so no quiet wait is counted.
        s = start_less(less, issue)
        first = s.until_output(s.started)
        out, t = s.key(b"G", start=s.started)
        if b"(END)" not in visible(out):
            raise RuntimeError("less's G did not reach the end of the text")
        l_bytes.append(len(first) + len(out))
        l_time.append(t)
        quit_less(s)
    return k_bytes, k_time, l_bytes, l_time


def bench_keys(s, key, reps):
    nbytes, times, outs = [], [], []
    for _ in range(reps):
        out, t = s.key(key)
        nbytes.append(len(out))
        times.append(t)
        outs.append(out)
    return nbytes, times, outs


def hexdump(data, width=16):
    rows = []
    for i in range(0, len(data), width):
        chunk = data[i:i + width]
        asc = "".join(chr(b) if 32 <= b < 127 else "." for b in chunk)
        rows.append(f"  {i:04x}  {chunk.hex(' '):<{width * 3}} {asc}")
    return "\n".join(rows)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("kova", help="path of the kova binary")
    ap.add_argument("--reps", type=int, default=9, help="repetitions per command (9)")
    ap.add_argument("--check", action="store_true", help="exit 1 when a target is missed")
    ap.add_argument("--less", default=shutil.which("less") or "/usr/bin/less")
    args = ap.parse_args()
    kova = os.path.abspath(args.kova)
    if not os.access(kova, os.X_OK):
        sys.exit(f"not an executable: {kova}")
    if not os.access(args.less, os.X_OK):
        sys.exit(f"less not found: {args.less}")

    issue = tempfile.mkdtemp(prefix="kova-tbench-")
    try:
        make_issue(issue)
        k_ob, k_ot, l_ob, l_ot = bench_open_end(kova, args.less, issue, args.reps)

        # Both start from the middle, line MID_LINE on the top row, where the rows the line
        # steps bring in hold no long line.
        s = start_kova(kova, issue)
        s.key(KEY_ENTER)
        s.key(KEY_PGDN * MID_PAGES)
        k_db, k_dt, k_douts = bench_keys(s, KEY_DOWN, args.reps)
        k_pb, k_pt, _ = bench_keys(s, KEY_PGDN, args.reps)
        ticks0 = s.cpu_ticks()
        time.sleep(3.0)
        idle_ticks = s.cpu_ticks() - ticks0
        idle_out = s._read(0)
        k_hwm = s.status("VmHWM")
        quit_kova(s)
        kova_exit = s.exit

        s = start_less(args.less, issue)
        s.until_quiet(s.started)
        s.key(b"%dg" % MID_LINE)
        l_db, l_dt, l_douts = bench_keys(s, b"j", args.reps)
        l_pb, l_pt, _ = bench_keys(s, b" ", args.reps)
        lticks0 = s.cpu_ticks()
        time.sleep(3.0)
        l_idle_ticks = s.cpu_ticks() - lticks0
        l_hwm = s.status("VmHWM")
        quit_less(s)
    finally:
        for s in list(RUNNING):
            s.kill()
            s.wait_exit()
        shutil.rmtree(issue, ignore_errors=True)

    def ms(values):
        return f"{median(values) * 1000:8.1f} ms"

    def by(values):
        return f"{median(values):8.0f} B"

    print(f"Terminal benchmark: {COLS}x{ROWS} pty, TERM=xterm-256color, {LINES}-line article, "
          f"median of {args.reps}; time = key to last byte before {QUIET * 1000:.0f} ms of quiet")
    print(f"{'command':<34}{'kova':>24}{'less':>24}")
    rows = [
        ("open + end  (time)", ms(k_ot), ms(l_ot)),
        ("open + end  (bytes)", by(k_ob), by(l_ob)),
        ("one line down: Down / j (time)", ms(k_dt), ms(l_dt)),
        ("one line down: Down / j (bytes)", by(k_db), by(l_db)),
        ("  of which the line's text", by(text_bytes(k_douts)), by(text_bytes(l_douts))),
        ("page down: PgDn / space (time)", ms(k_pt), ms(l_pt)),
        ("page down: PgDn / space (bytes)", by(k_pb), by(l_pb)),
        ("peak memory VmHWM, article open", f"{k_hwm / MIB:8.2f} MiB", f"{l_hwm / MIB:8.2f} MiB"),
        ("CPU ticks over 3 s waiting", f"{idle_ticks:8d}", f"{l_idle_ticks:8d}"),
    ]
    for name, a, b in rows:
        print(f"{name:<34}{a:>24}{b:>24}")
    print("open + end: kova = Enter in the menu (close menu, load all lines with the loading")
    print("  countdown, first page) + End, from Enter; less = process start, first page, G,")
    print("  from the fork. Bytes: kova = after Enter; less = all from start.")
    print(f"kova exit code {kova_exit}; "
          f"{'no' if not idle_out else len(idle_out)} bytes written while waiting; "
          f"clock ticks are 1/{os.sysconf('SC_CLK_TCK')} s")
    down = sorted(k_douts, key=len)[len(k_douts) // 2]
    print(f"a median Down's output (kova, {len(down)} bytes):")
    print(hexdump(down))

    missed = []
    if median(k_db) > median(l_db):
        missed.append(f"one line down writes {median(k_db):.0f} bytes, less's j {median(l_db):.0f}")
    if median(k_ot) > median(l_ot):
        missed.append(f"open + end takes {median(k_ot) * 1000:.1f} ms, less's open + G "
                      f"{median(l_ot) * 1000:.1f} ms")
    if k_hwm >= 8 * MIB:
        missed.append(f"peak memory {k_hwm / MIB:.2f} MiB, target under 8 MiB")
    if idle_ticks > 2:
        missed.append(f"{idle_ticks} CPU ticks over 3 s of waiting, target at most 2")
    for m in missed:
        print("target missed:", m)
    if not missed:
        print("all targets met")
    return 1 if args.check and missed else 0


if __name__ == "__main__":
    sys.exit(main())
