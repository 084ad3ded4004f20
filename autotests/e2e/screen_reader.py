# SPDX-License-Identifier: GPL-3.0-or-later
"""Debian's screen reader Orca, run headless beside the program, and what it says.

Orca runs on the session's display and session bus, with a home, preferences, runtime folder
and speech server of its own, in Russian. What it says is read from its debug log: every
utterance is a line "SPEECH OUTPUT: '...'" there. Lessons of this machine:

- speech-dispatcher deadlocks on its first utterance when it cannot open PulseAudio, and every
  later Orca then hangs in its speech set-up until Orca's own watchdog kills it: the home gets a
  speechd.conf that plays through libao and a ~/.libao whose default driver is null.
- Orca opens its debug file block-buffered and never flushes it while it runs: it runs through
  a few lines of Python that open that one file line-buffered.
- Orca refuses to start while any process of the same user is named orca (on any display), and
  --replace kills them all, other people's tests too: the launcher neither names itself orca nor
  looks for others, and Orca's own preferences folder is the case's.
- Without the locale ru_RU.UTF-8, Orca speaks its own words in English: it is generated into
  a folder of the case's when the system lacks it.
"""

import os
import re
import subprocess
import time

from harness import Failure, check, wait_for

ORCA = "/usr/bin/orca"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
LOCALE = "ru_RU.UTF-8"

# Runs Orca's own start script with its debug file line-buffered, without the check for other
# Orcas of the user and without renaming the process to orca (see above).
_LAUNCHER = r"""
import builtins, runpy, sys
orca, debug_file = sys.argv[1:3]
sys.argv = ["orca", *sys.argv[3:], "--debug-file", debug_file]
_open = builtins.open
def _line_buffered(file, mode="r", *args, **kwargs):
    if file == debug_file and "w" in mode:
        return _open(file, mode, 1, encoding="utf-8", errors="replace")
    return _open(file, mode, *args, **kwargs)
builtins.open = _line_buffered
script = runpy.run_path(orca, run_name="orca_launcher")
main = script["main"]
main.__globals__["otherOrcas"] = lambda: []
main.__globals__["setProcessName"] = lambda name: False
sys.exit(main())
"""

# An utterance is quoted and followed by its voice, a dict, or by the end of the line; it may hold
# line breaks of its own.
_SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'(?= ?\{|[ \t]*$)", re.S | re.M)


def system_has_locale(name=LOCALE):
    """`locale -a` spells ru_RU.UTF-8 as ru_RU.utf8."""
    def plain(each):
        return each.lower().replace("-", "")
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    return plain(name) in map(plain, out)


def locale_path(folder):
    """LOCPATH for the environment ({} when the system has the locale): generates ru_RU.UTF-8
    into folder when it is missing."""
    if system_has_locale():
        return {}
    target = os.path.join(folder, LOCALE)
    if not os.path.isdir(target):
        os.makedirs(folder, exist_ok=True)
        result = subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", target],
                                capture_output=True, text=True)
        # localedef warns about the locale's own oddities and still writes it (status 1).
        check(os.path.isfile(os.path.join(target, "LC_CTYPE")),
              f"localedef could not make {LOCALE}: {result.stderr.strip()}")
    return {"LOCPATH": folder}


class Orca:
    """One Orca beside a session's program. Start it after the program's main window is on
    at-spi; `said_since()` gives what it said after a mark."""

    def __init__(self, session):
        self.session = session
        self.home = session.folder("orca-home")
        self.prefs = session.folder("orca-prefs")
        self.debug_file = session.path("logs", "orca-debug.log")
        self.process = None
        self._offset = 0  # in the text of the log
        self._read = 0  # bytes of the log read so far
        self._text = ""
        self._write_home()

    def _write_home(self):
        config = os.path.join(self.home, ".config", "speech-dispatcher")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "speechd.conf"), "w") as file:
            file.write('AudioOutputMethod "libao"\n'
                       'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                       'DefaultModule espeak-ng\n'
                       'DefaultLanguage "ru"\n'
                       'LogDir "default"\n')
        with open(os.path.join(self.home, ".libao"), "w") as file:
            file.write("default_driver=null\n")

    def environment(self):
        env = {
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": LOCALE,
            "LANGUAGE": "ru",
            "LC_ALL": LOCALE,
        }
        env.update(locale_path(self.session.folder("locales")))
        return env

    def start(self, timeout=60):
        # No braille display here: without it, its failed connections would fill the log.
        argv = ["/usr/bin/python3", "-c", _LAUNCHER, ORCA, self.debug_file, "--user-prefs",
                self.prefs, "--disable", "braille", "--disable", "braille-monitor"]
        self.process = self.session.start("orca", argv, env=self.environment())
        # Orca is ready once it has loaded its script for the focused application; its own
        # start-up announcement comes before.
        wait_for("Orca to start", self._started, timeout=timeout, interval=0.1)
        return self

    def _started(self):
        if self.process.poll() is not None:
            raise Failure(f"Orca ended with status {self.process.returncode}: "
                          f"{self.session.program_log(self.process)}\n{self.log_tail()}")
        return "ORCA: Startup complete notification made" in self.log()

    def log(self):
        """The debug log so far, in whole lines. It grows by megabytes over a test and is polled
        ten times a second, so only what came since the last read is read."""
        try:
            with open(self.debug_file, "rb") as file:
                file.seek(self._read)
                more = file.read()
        except OSError:
            return self._text
        whole = more[:more.rfind(b"\n") + 1]  # a line still being written waits
        self._read += len(whole)
        self._text += whole.decode("utf-8", errors="replace")
        return self._text

    def log_tail(self, limit=6000):
        return self.log()[-limit:]

    def utterances(self, text=None):
        return [match.group(1) for match in _SPEECH.finditer(self.log() if text is None
                                                             else text)]

    def mark(self):
        """Remembers the end of the log: said_since() reads from here."""
        self._offset = len(self.log())
        return self._offset

    def said_since(self, offset=None):
        text = self.log()[self._offset if offset is None else offset:]
        return self.utterances(text)

    def wait_said(self, what, probe, timeout=20.0):
        """Waits until probe(utterances since the mark) is true; returns those utterances."""
        try:
            wait_for(what, lambda: probe(self.said_since()), timeout=timeout, interval=0.1)
        except Failure as error:
            raise Failure(f"{error}; Orca said {self.said_since()}") from None
        return self.said_since()

    def quiet(self, duration=1.5):
        """Waits until Orca's log has stood still for duration seconds: it has said, and done,
        all that the last key made it say (for half a minute at most)."""
        last = None
        settled = time.monotonic()
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            now = len(self.log())
            if now != last:
                last = now
                settled = time.monotonic()
            elif time.monotonic() - settled >= duration:
                return
            time.sleep(0.1)
