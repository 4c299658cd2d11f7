"""Runs a terminal program on a pseudo-terminal and counts what it writes.

A small driver for the benchmarks: it starts the program on a pty of a
given size, keeps every byte the program writes, sends keys, waits for the
output to go quiet or for a text to appear, and reads the program's CPU time
and context switches from /proc.

    from ptydrive import PtyProgram
    p = PtyProgram(["/path/to/parlenza"], cwd=workdir)
    p.wait_text("continue...")
    p.send(" ")
    p.wait_quiet()
    m = p.mark()
    p.key("PgDn")
    p.wait_quiet()
    print(len(p.since(m)), "bytes for one PgDn")
    p.close()

Text is matched in the output with the escape sequences taken out, so a
text is found when the program writes it in one run (ncurses skips over
cells that already hold the right character, so look for text that is new
on the screen).
"""

import curses
import fcntl
import os
import re
import select
import signal
import struct
import termios
import time

_ESCAPES = re.compile(
    rb"\x1b\[[0-?]*[ -/]*[@-~]"      # CSI: cursor moves, attributes, modes
    rb"|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)"  # OSC: titles
    rb"|\x1b[()*+][0-~]"             # character set choice
    rb"|\x1b[ -/]*[0-~]"             # other two-character escapes
    rb"|[\x00-\x08\x0b-\x1f\x7f]"    # control codes but tab and line feed
)

# terminfo capability of each key name
_KEY_CAPS = {
    "Up": "kcuu1", "Down": "kcud1", "Left": "kcub1", "Right": "kcuf1",
    "Home": "khome", "End": "kend", "PgUp": "kpp", "PgDn": "knp",
    "Ins": "kich1", "Del": "kdch1", "Backspace": "kbs",
    **{"F%d" % n: "kf%d" % n for n in range(1, 11)},
}
_PLAIN_KEYS = {"Enter": b"\r", "Esc": b"\x1b", "Tab": b"\t"}


def strip_escapes(data):
    """The output as text: escape sequences and control codes removed."""
    return _ESCAPES.sub(b"", data).decode("utf-8", "replace")


class PtyProgram:
    def __init__(self, argv, cwd=None, env=None, rows=25, cols=80,
                 term="xterm-256color"):
        self.term = term
        environment = dict(os.environ if env is None else env)
        environment["TERM"] = term
        environment.setdefault("LANG", "C.UTF-8")
        environment.pop("LINES", None)
        environment.pop("COLUMNS", None)
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        pid = os.fork()
        if pid == 0:
            try:
                os.close(master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                if slave > 2:
                    os.close(slave)
                if cwd:
                    os.chdir(cwd)
                os.execvpe(argv[0], argv, environment)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid = pid
        self.fd = master
        self.output = bytearray()
        self.chunks = []   # (time, bytes) of every read, for timing bursts
        self.status = None

    # ---- output
    def _read(self, timeout):
        """Reads what arrives within timeout seconds; False once the program is gone."""
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.output += data
        self.chunks.append((time.monotonic(), data))
        return True

    def pump(self, seconds):
        """Keeps reading for this long."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if not self._read(end - time.monotonic()):
                break

    def wait_quiet(self, quiet=0.3, timeout=15):
        """Reads until nothing has come for `quiet` seconds."""
        end = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() < end:
            before = len(self.output)
            if not self._read(quiet):
                return
            if len(self.output) == before and time.monotonic() - last >= quiet:
                return
            if len(self.output) != before:
                last = time.monotonic()
        raise TimeoutError("output did not go quiet")

    def wait_text(self, text, timeout=15, since=0):
        """Reads until the text shows in the output written after `since`."""
        end = time.monotonic() + timeout
        while text not in strip_escapes(bytes(self.output[since:])):
            if time.monotonic() >= end:
                raise TimeoutError("waited for %r" % text)
            if not self._read(min(0.05, end - time.monotonic())):
                raise RuntimeError("the program ended while waiting for %r" % text)

    def next_burst(self, gap=0.05, timeout=5):
        """Waits for the next output and reads it until a gap of `gap` seconds."""
        start = len(self.output)
        end = time.monotonic() + timeout
        while len(self.output) == start:
            if time.monotonic() >= end:
                raise TimeoutError("no output")
            if not self._read(end - time.monotonic()):
                break
        self.wait_quiet(gap)
        return bytes(self.output[start:])

    def mark(self):
        return len(self.output)

    def since(self, mark):
        return bytes(self.output[mark:])

    # ---- input
    def send(self, data):
        os.write(self.fd, data.encode() if isinstance(data, str) else data)

    def resize(self, rows, cols):
        """Changes the terminal's size; the program gets SIGWINCH."""
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def key(self, name):
        """Sends a key by name: Enter Esc Tab Up Down Left Right Home End
        PgUp PgDn Ins Del Backspace F1..F10, as this terminal type sends it."""
        if name in _PLAIN_KEYS:
            self.send(_PLAIN_KEYS[name])
            return
        seq = _terminfo(self.term, _KEY_CAPS[name])
        if not seq:
            raise KeyError("%s has no %s key" % (self.term, name))
        self.send(seq)

    # ---- the process
    def _proc(self, name):
        with open("/proc/%d/%s" % (self.pid, name)) as f:
            return f.read()

    def state(self):
        """One letter: R running, S sleeping, T stopped, Z ended..."""
        stat = self._proc("stat")
        return stat[stat.rindex(")") + 2]

    def wait_sleeping(self, timeout=15):
        """Waits until the program sleeps (in its key wait, as a rule)."""
        end = time.monotonic() + timeout
        while self.state() != "S":
            if time.monotonic() >= end:
                raise TimeoutError("the program did not settle")
            self._read(0.001)

    def cpu_ns(self):
        """CPU time of all the program's threads, in nanoseconds."""
        total = 0
        for task in os.listdir("/proc/%d/task" % self.pid):
            with open("/proc/%d/task/%s/schedstat" % (self.pid, task)) as f:
                total += int(f.read().split()[0])
        return total

    def cpu_ticks_seconds(self):
        """User + system time as the kernel accounts it (clock-tick grain)."""
        fields = self._proc("stat")
        fields = fields[fields.rindex(")") + 2:].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def context_switches(self):
        """(voluntary, involuntary) context switches so far."""
        counts = {}
        for line in self._proc("status").splitlines():
            if "ctxt_switches" in line:
                key, value = line.split(":")
                counts[key.strip()] = int(value)
        return counts["voluntary_ctxt_switches"], counts["nonvoluntary_ctxt_switches"]

    def close(self, sig=signal.SIGTERM, timeout=5):
        """Ends the program (if still running) and returns its wait status."""
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGCONT)
                os.kill(self.pid, sig)
            except ProcessLookupError:
                pass
            end = time.monotonic() + timeout
            while self.status is None:
                self._read(0.02)
                done, status = os.waitpid(self.pid, os.WNOHANG)
                if done:
                    self.status = status
                elif time.monotonic() >= end:
                    os.kill(self.pid, signal.SIGKILL)
                    _, self.status = os.waitpid(self.pid, 0)
            os.close(self.fd)
        return self.status

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


_TERMINFO_DONE = set()


def _terminfo(term, cap):
    if term not in _TERMINFO_DONE:
        curses.setupterm(term, os.open(os.devnull, os.O_WRONLY))
        _TERMINFO_DONE.add(term)
    return curses.tigetstr(cap)
