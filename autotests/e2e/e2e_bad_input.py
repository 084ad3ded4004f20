# SPDX-License-Identifier: GPL-3.0-or-later
"""Hostile "*.tst" entries taken through the chooser and the step button of the real program.

One folder holds every entry, made afresh on each run. Each case starts the program there with
empty home, temporary and XDG folders of its own, opens the chooser, picks its entry (an entry
the list must not show is checked to be absent and the chooser confirmed with nothing picked),
presses "Конечно !" and then the step button a few times. Throughout, the program must keep
running, show no window but its own known ones and answer an at-spi probe within a second;
after it, it must have written nothing anywhere but the guard's lock in its runtime folder (its
own folders are compared before and after, and strace, where there is one, names every file it
made, changed or removed anywhere), and its peak resident memory must stay bounded. A table of
every case closes the run.

Root reads every file whatever its mode, so when this script runs as root it takes the
unreadable file as nobody: it runs itself for that case as that user, with a session bus, an X
display and folders of that user's own.
"""

import dataclasses
import glob
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import host  # noqa: E402
import places  # noqa: E402
import sessions  # noqa: E402
from harness import Failure, check, wait_for  # noqa: E402

MiB = 1024 * 1024
PROBE_LIMIT_MS = 1000
GIVE_UP_S = 5  # a probe not answered by then counts as a hang
MEMORY_LIMIT_MIB = 300
STEPS = 4
CHILD_TIMEOUT_S = 120
STEP_CAPTION = "Выбери файл теста"
ARMED_CAPTION = "Начать тестирование"
TEXT1_NAME = "Текст вопроса"
FILE1_NAME = "Файлы тестов"
# Folders outside the case's own that a program might write to behind its settings.
SHARED_FOLDERS = ["/tmp", "/var/tmp"]
# What other processes leave in the shared folders meanwhile (the X servers and the sessions of
# the end-to-end tests that run beside this one), when no trace tells whose an entry is.
FOREIGN = ("ormik-e2e-", "ormik-bad-input-", ".X", "server-")

# Who wrote a file in a shared folder, a listing cannot tell: other programs run meanwhile.
# strace can, and also sees writes anywhere else. Only these calls stop the program.
WRITE_CALLS = ("open", "openat", "openat2", "creat", "mkdir", "mkdirat", "mknod", "mknodat",
               "rename", "renameat", "renameat2", "link", "linkat", "symlink", "symlinkat",
               "unlink", "unlinkat", "rmdir", "truncate")
NOT_FILES = {"/dev/null", "/dev/tty"}
WRITE_FLAGS = re.compile(r"\bO_(WRONLY|RDWR|CREAT|TRUNC)\b")
CALL = re.compile(r"^(\w+)\((.*)\)\s+=\s+(\d+)(?:<(.*)>)?\s*$")
ARGUMENT = re.compile(r'(?:AT_FDCWD|\d+)<([^>]*)>|"((?:[^"\\]|\\.)*)"')


# --- the hostile entries -------------------------------------------------------------------------

def write_repeated(path, chunk, size):
    with open(path, "wb") as file:
        written = 0
        while written < size:
            part = chunk[:size - written]
            file.write(part)
            written += len(part)


def make_bytes(data):
    def make(path, examples):
        with open(path, "wb") as file:
            file.write(data)
    return make


def make_random(path, examples):
    with open(path, "wb") as file:
        file.write(random.Random(20061).randbytes(4 * MiB))


def make_long_line(path, examples):
    write_repeated(path, b"x" * MiB, 200 * MiB)


def make_open_quote(path, examples):
    # The quote swallows every comma and line end that follows.
    line = "Вопрос, который не кончается,1,2\r\n".encode("cp1251")
    with open(path, "wb") as file:
        file.write(b'"' + line * (50 * MiB // len(line)))


def make_utf8(path, examples):
    # A whole sample test, in UTF-8 without the byte order mark that would mark it so.
    with open(os.path.join(examples, "stress.tst"), "rb") as file:
        text = file.read().decode("cp1251")
    with open(path, "wb") as file:
        file.write(text.encode("utf-8"))


def make_many_records(path, examples):
    with open(path, "wb") as file:
        for number in range(1, 100_001):
            file.write(f'"Вопрос {number}?","Да",1,"Нет",0,"Не знаю",0.5\r\n'.encode("cp1251"))


def make_fifo(path, examples):
    os.mkfifo(path)


def make_device_link(path, examples):
    os.symlink("/dev/zero", path)


def make_folder(path, examples):
    os.mkdir(path)
    shutil.copy(os.path.join(examples, "stress.tst"), os.path.join(path, "inside.tst"))


def make_sample(path, examples):
    shutil.copy(os.path.join(examples, "stress.tst"), path)


def make_unreadable(path, examples):
    make_sample(path, examples)
    os.chmod(path, 0)


# A whole test that the step button takes to its verdict in three presses (nothing answered,
# score 0: verdict 1), as old editors and file transfers left it behind them.
SHORT_TEST = ('"Вы любите утро?","Да",0,"Нет",0,"Не знаю",0\r\n'
              '"Тест окончен.","Готово",1,"Готово",0,"Готово",0\r\n'
              '"Ответ","",1,1,3,3,4\r\n'
              '"Теперь можно нажать Ответ","Вы сова.","Так себе.","Неплохо.","Вы жаворонок!",'
              '"",""\r\n').encode("cp1251")
SHORT_VERDICT = "Вы сова."


def make_short_test(tail=b"", size=None):
    def make(path, examples):
        with open(path, "wb") as file:
            file.write(SHORT_TEST + tail)
        if size is not None:
            os.truncate(path, size)  # a hole: no disk used, NUL bytes to a reader
    return make


def native_name(name, encoding):
    """A file name in an old encoding, as Python's file functions take its bytes."""
    return name.encode(encoding).decode("utf-8", "surrogateescape")


@dataclasses.dataclass
class Entry:
    case: str
    name: str
    make: object  # make(path, examples)
    listed: bool = True  # whether the file list shows it
    delete_after_listing: bool = False
    other_user: bool = False  # taken by a user who may not read it
    verdict: str = None  # what the text area shows after the presses, when the test has one
    shown: str = None  # the name as the file list shows it, when it is not `name`

    def __post_init__(self):
        self.shown = self.shown or self.name


ENTRIES = [
    Entry("empty", "empty.tst", make_bytes(b"")),
    Entry("blank_lines", "blank.tst", make_bytes(b"\r\n\n   \r\n\t\n\r" * 10_000)),
    Entry("random_bytes", "random.tst", make_random),
    Entry("nul_bytes", "nul.tst", make_bytes(b"\0" * (2 * MiB))),
    Entry("no_line_end_200mb", "long.tst", make_long_line),
    Entry("open_quote_50mb", "quote.tst", make_open_quote),
    Entry("utf8_without_bom", "utf8.tst", make_utf8),
    Entry("many_records", "many.tst", make_many_records),
    Entry("fifo", "fifo.tst", make_fifo, listed=False),
    Entry("link_to_dev_zero", "zero.tst", make_device_link, listed=False),
    Entry("folder", "x.tst", make_folder, listed=False),
    Entry("deleted_after_listing", "gone.tst", make_sample, delete_after_listing=True),
    Entry("unreadable", "locked.tst", make_unreadable, other_user=True),
    # After the verdict record, Ctrl-Z and NUL bytes are the end of the file, as blank lines are.
    Entry("ctrl_z_end", "ctrlz.tst", make_short_test(b"\x1a"), verdict=SHORT_VERDICT),
    Entry("nul_padded", "padded.tst",
          make_short_test(b"\x1a" + b"\0" * (4096 - len(SHORT_TEST) - 1)),
          verdict=SHORT_VERDICT),
    # Names copied from an old Windows disk; both are listed, each once and legibly.
    Entry("windows1251_name", native_name("Тест.tst", "cp1251"), make_short_test(),
          verdict=SHORT_VERDICT, shown="Тест.tst"),
    Entry("windows1251_name_2", native_name("Сила.tst", "cp1251"), make_short_test(),
          verdict=SHORT_VERDICT, shown="Сила.tst"),
    # A terabyte hole after the test: the step that reaches the verdict must not read it.
    Entry("sparse_1t", "sparse.tst", make_short_test(size=1 << 40), verdict=SHORT_VERDICT),
]


def build_folder(examples):
    """The folder of every entry, readable (not writable) by the other user, in a base folder
    that main() removes at the end."""
    base = tempfile.mkdtemp(prefix="ormik-bad-input-")
    os.chmod(base, 0o755)
    folder = os.path.join(base, "tests")
    os.mkdir(folder, 0o755)
    started = time.monotonic()
    for entry in ENTRIES:
        entry.make(os.path.join(folder, entry.name), examples)
    harness.log(f"made {len(ENTRIES)} entries in {folder} in {time.monotonic() - started:.1f} s")
    return base, folder


# --- what the program wrote ---------------------------------------------------------------------

def tracer(log):
    if shutil.which("strace") is None:
        return None
    return ["strace", "-ff", "-qq", "--seccomp-bpf", "-z", "-y", "-s", "4096", "-o", log,
            "-e", "trace=" + ",".join(WRITE_CALLS), "--"]


def _unescape(text):
    return (text.encode("latin-1", "backslashreplace").decode("unicode_escape")
            .encode("latin-1", "replace").decode("utf-8", "replace"))


def written(log, cwd):
    """(call, path) of every successful call that made, changed or removed a file, from the
    per-thread logs of strace -ff -y."""
    found = []
    for name in sorted(glob.glob(log + ".*")):
        with open(name, errors="replace") as file:
            for line in file:
                match = CALL.match(line.strip())
                if not match:
                    continue
                call, arguments, _, result_path = match.groups()
                if call.startswith("open") or call == "creat":
                    if call == "creat" or WRITE_FLAGS.search(arguments):
                        found.append((call, _unescape(result_path or arguments)))
                    continue
                base = cwd
                for folder, string in ARGUMENT.findall(arguments):
                    if folder:
                        base = folder
                    else:
                        found.append((call, os.path.join(base, _unescape(string))))
    return found


def inside(path, folder):
    return os.path.commonpath([os.path.abspath(path), folder]) == folder


# --- one case ------------------------------------------------------------------------------------

def snapshot(folders):
    return {folder: host.tree(folder) for folder in folders}


def shared_listing():
    return {folder: set(os.listdir(folder)) for folder in SHARED_FOLDERS if os.path.isdir(folder)}


class Hang(Failure):
    pass


def main_thread_state(pid):
    """What the program's main thread does: its scheduler state, where it sleeps and how much of
    half a second it spent on the processor."""
    def ticks():
        with open(f"/proc/{pid}/stat") as file:
            fields = file.read().rsplit(")", 1)[1].split()
        return fields[0], int(fields[11]) + int(fields[12])  # state, utime + stime
    try:
        _, before = ticks()
        time.sleep(0.5)
        state, after = ticks()
        with open(f"/proc/{pid}/wchan") as file:
            wchan = file.read().strip() or "-"
    except OSError as error:
        return f"unknown ({error})"
    share = (after - before) / os.sysconf("SC_CLK_TCK") / 0.5 * 100
    where = "running" if state == "R" else f"state {state}, waiting in {wchan}"
    return f"{where}, {share:.0f} % of a processor"


class Watch:
    """Checks the running program at every probe: alive, only its known windows shown, an answer
    over at-spi. Keeps the worst probe time in the row; a probe over the limit is a finding, no
    answer at all ends the case."""

    def __init__(self, session, process, step, row):
        self.session = session
        self.process = process
        self.step = step
        self.row = row
        self.known = set()
        self.slow = []  # (what, ms) over the limit

    def alive(self, what):
        status = self.process.poll()
        if status is not None:
            how = f"signal {-status}" if status < 0 else f"status {status}"
            raise Failure(f"the program ended ({how}) {what}; its output:\n"
                          f"{self.session.program_log(self.process)}")

    def windows(self, what):
        for window in self.session.titled_windows():
            title = self.session.title(window)
            if title and title not in self.known:
                raise Failure(f"a window titled {title!r} appeared {what}: "
                              f"{self.window_text(title)}")

    def window_text(self, title):
        import a11y
        try:
            app = a11y.wait_application(self.process.pid, timeout=2)
            for each in a11y.children(app):
                if a11y.name_of(each) == title:
                    return [a11y.name_of(label)
                            for label in a11y.find_all(each, role=a11y.Role.LABEL)]
        except Exception as error:
            return f"<{error}>"
        return "<not on at-spi>"

    def probe(self, what):
        """One round trip to the program's event loop: the step button's name over at-spi."""
        import a11y
        self.alive(what)
        started = time.monotonic()
        try:
            name = a11y.name_of(self.step)
            error = None
        except Exception as failure:
            name, error = None, failure
        elapsed = (time.monotonic() - started) * 1000
        self.row["probe_ms"] = max(self.row.get("probe_ms") or 0, elapsed)
        self.alive(what)
        if elapsed >= GIVE_UP_S * 1000 - 100 or error is not None:
            raise Hang(f"no answer over at-spi within {elapsed / 1000:.1f} s {what} "
                       f"({error or 'timed out'}); the program's main thread: "
                       f"{main_thread_state(self.process.pid)}")
        if elapsed > PROBE_LIMIT_MS:
            self.slow.append((what, elapsed))
        self.windows(what)
        return name

    def watch(self, what, duration, until=None):
        """Probes for duration seconds, or until until(step name) holds; returns the last name."""
        deadline = time.monotonic() + duration
        while True:
            name = self.probe(what)
            if until and until(name):
                return name
            if time.monotonic() > deadline:
                return name
            time.sleep(0.03)


def file_list(chooser):
    import a11y
    Role = a11y.Role
    views = a11y.find_all(chooser, roles=(Role.LIST, Role.TABLE, Role.LIST_BOX, Role.TREE,
                                          Role.TREE_TABLE))
    for view in views:
        if a11y.name_of(view) == FILE1_NAME:
            return view
    raise Failure(f"no list named {FILE1_NAME!r} in the chooser:\n{a11y.dump(chooser)}")


def rows(view):
    import a11y
    return [(a11y.name_of(row), row) for row in a11y.children(view) if a11y.name_of(row)]


def select(view, row, index):
    import a11y
    try:
        a11y.act(row, "Toggle", "Select", "Press", "Click", "Activate")
    except Failure:
        view.select_child(index)
    wait_for("the row to be selected", lambda: a11y.selected(row), timeout=5)


def expected_rows(folder):
    return sorted(entry.shown for entry in ENTRIES
                  if entry.listed and os.path.lexists(os.path.join(folder, entry.name)))


def drive(session, process, main, app, watch, entry, folder, row):
    """The chooser, the entry, "Конечно !" and the step button, probing after every action."""
    import a11y
    path = os.path.join(folder, entry.name)

    def away():
        # No tooltip may stand for a window of the program's.
        session.move_to_screen(5, 5)

    watch.probe("after the start")
    session.click(main, *places.COMMAND2)
    away()
    chooser_window = session.wait_window(places.CHOOSER_TITLE, pid=process.pid)
    chooser = wait_for("the chooser on at-spi", lambda: next(
        (each for each in a11y.children(app)
         if a11y.name_of(each) == places.CHOOSER_TITLE and a11y.showing(each)), None))
    view = file_list(chooser)
    wanted = expected_rows(folder)
    try:
        wait_for("the file list to show every regular file",
                 lambda: sorted(name for name, _ in rows(view)) == wanted, timeout=10)
    except Failure:
        raise Failure(f"the file list shows {sorted(name for name, _ in rows(view))}, "
                      f"expected {wanted}") from None
    watch.probe("with the chooser open")
    shown = rows(view)
    names = [name for name, _ in shown]
    row["listed"] = entry.shown in names
    check(row["listed"] == entry.listed,
          f"{entry.shown} is {'' if row['listed'] else 'not '}in the file list {names}")
    if row["listed"]:
        select(view, shown[names.index(entry.shown)][1], names.index(entry.shown))
    else:
        check(not any(a11y.selected(each) for _, each in shown),
              "a row is selected in a chooser just opened")
    if entry.delete_after_listing:
        os.unlink(path)
    watch.probe("with the entry picked")

    session.click(chooser_window, *places.CHOOSER_COMMAND1)
    away()
    caption = watch.watch("after \"Конечно !\"", 1.5, until=lambda name: name == ARMED_CAPTION)
    row["confirmed"] = caption == ARMED_CAPTION
    if row["confirmed"]:
        wait_for("the chooser to hide after the confirmation",
                 lambda: not session.is_mapped(chooser_window), timeout=5)

    for number in range(1, STEPS + 1):
        session.click(main, *places.COMMAND8)
        away()
        watch.watch(f"after press {number} of the step button", 0.6)
    text1 = a11y.find(app, name=TEXT1_NAME)
    row["text"] = text1.get_character_count() if text1 is not None else None
    watch.probe("at the end")
    if entry.verdict is not None:
        shown_text = a11y.text(text1) if text1 is not None else None
        check(shown_text == entry.verdict, f"the text area shows {shown_text!r} after "
              f"{STEPS} presses, not the verdict {entry.verdict!r}")


def run_case(program, examples, entry, folder, row):
    """Takes one entry through the program, filling in its row of the table as it goes."""
    import a11y
    from gi.repository import Atspi
    # A late answer is measured rather than cut off at the library's default of 0.8 s.
    Atspi.set_timeout(GIVE_UP_S * 1000, GIVE_UP_S * 1000)
    path = os.path.join(folder, entry.name)
    if entry.delete_after_listing and not os.path.lexists(path):
        entry.make(path, examples)
    findings = []
    with sessions.Session(program, name=f"bad-{entry.case}") as session:
        own = {name: session.folder(name) for name in ("home", "tmp", "config", "cache", "data")}
        runtime = session.new_runtime_dir()
        watched = list(own.values()) + [runtime, folder]
        before = snapshot(watched)
        shared_before = shared_listing()

        trace_log = session.path("logs", "writes")
        traced = tracer(trace_log)
        process = session.start_program(
            cwd=folder, accessibility=True, runtime_dir=runtime, wrapper=traced,
            env={"HOME": own["home"], "TMPDIR": own["tmp"], "XDG_CONFIG_HOME": own["config"],
                 "XDG_CACHE_HOME": own["cache"], "XDG_DATA_HOME": own["data"]})
        main = session.wait_main_window(process)
        app = a11y.wait_application(process.pid)
        step = a11y.wait_find(app, "the step button", role=a11y.Role.PUSH_BUTTON,
                              name=STEP_CAPTION)
        watch = Watch(session, process, step, row)
        watch.known = {session.title(main), places.CHOOSER_TITLE, places.RESULT_TITLE}

        hang = None
        try:
            drive(session, process, main, app, watch, entry, folder, row)
        except Hang as error:
            hang = error
            row["hang"] = True
        finally:
            peak = host.peak_memory_kib(process.pid)
            row["peak_mib"] = peak / 1024 if peak else None
        if watch.slow:
            findings.append("the program answered late: " + "; ".join(
                f"{what}: {ms:.0f} ms" for what, ms in watch.slow))
        if peak and peak / 1024 >= MEMORY_LIMIT_MIB:
            findings.append(f"peak resident memory {peak / 1024:.0f} MiB, over "
                            f"{MEMORY_LIMIT_MIB} MiB")
        if hang is None:
            session.raise_window(main)
            session.click(main, *places.COMMAND7)
            status = session.wait_exit(process, "after the exit button")
            check(status == 0, f"the program ended with status {status} after the exit button")
        else:
            findings.insert(0, str(hang))
            session._end(getattr(process, "launcher", process))

        after = snapshot(watched)
        for where in watched:
            new = after[where] - before[where]
            if where == runtime:
                new.discard("ormik.lock")
            if new:
                findings.append(f"new in {where}: {sorted(new)}")
        if entry.delete_after_listing:
            before[folder].discard(entry.name)
        gone = before[folder] - after[folder]
        if gone:
            findings.append(f"gone from the test folder: {sorted(gone)}")
        writes = written(trace_log, folder) if traced else []
        bad = [(call, path) for call, path in writes
               if not inside(path, runtime) and path not in NOT_FILES]
        if bad:
            findings.append("the program wrote outside its runtime folder: "
                            + "; ".join(f"{call} {path}" for call, path in bad))
        touched = {path for _, path in writes}
        if traced:
            harness.log(f"strace: {len(writes)} calls that made, changed or removed a file, on "
                    + (", ".join(sorted({os.path.relpath(path, runtime) if inside(path, runtime)
                                         else path for path in touched})) or "nothing")
                    + " (names relative to the runtime folder)")
        for where, names_before in shared_before.items():
            new = set(os.listdir(where)) - names_before
            if traced:
                # The trace tells whose they are; the rest came from other programs.
                new = {name for name in new if os.path.join(where, name) in touched}
            else:
                new = {name for name in new if not name.startswith(FOREIGN)}
            if new:
                findings.append(f"new in {where} while the case ran: {sorted(new)}")
        log = session.program_log(process).strip()
        if log:
            harness.log(f"the program's output:\n{log[-2000:]}")
    check(not findings, "\n".join(findings))


# --- the other user ------------------------------------------------------------------------------

def run_as_other_user(program, examples, entry, folder, row):
    """Runs the case as nobody, in a session bus of that user's own, and takes over the row the
    child fills in; False when this script cannot run programs as another user."""
    user = host.other_user()
    if user is None:
        return False
    home = host.owned_folder(user, "ormik-bad-input-user-")
    try:
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        os.chown(runtime, *user)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "LC_ALL": "C.UTF-8", "HOME": home, "TMPDIR": home, "XDG_RUNTIME_DIR": runtime,
               "PYTHONDONTWRITEBYTECODE": "1"}
        argv = host.as_user(user) + [shutil.which("dbus-run-session"), "--", sys.executable,
                                    os.path.abspath(__file__), os.path.abspath(program),
                                    os.path.abspath(examples), "--child", entry.case, folder]
        child = subprocess.Popen(argv, env=env, cwd=home, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 start_new_session=True)
        # Its output ends only when it does; one that never ends is stopped.
        stopped = []

        def stop():
            stopped.append(True)
            sessions.Session._end(child)
        watchdog = threading.Timer(CHILD_TIMEOUT_S, stop)
        watchdog.start()
        failure = None
        try:
            for line in child.stdout:
                text = line.decode(errors="replace").rstrip("\n")
                if text.startswith("ROW "):
                    row.update(json.loads(text[4:]))
                elif text.startswith("FAIL "):
                    failure = text[5:]
                elif not text.startswith("dbus-daemon["):  # the bus's chatter
                    harness.log(f"  [uid {user[0]}] {text}")
            status = child.wait(30)
        finally:
            watchdog.cancel()
            sessions.Session._end(child)
        check(not stopped, f"as uid {user[0]}: the case did not end in {CHILD_TIMEOUT_S} s")
        check(status == 0, f"as uid {user[0]}: {failure or f'the child ended with {status}'}")
        return True
    finally:
        shutil.rmtree(home, ignore_errors=True)


# --- the run -------------------------------------------------------------------------------------

def table(rows):
    lines = [f"{'case':24} {'listed?':8} {'confirmed?':11} {'probe ms':>9} {'peak RSS MB':>12}"
             f" {'text chars':>11}  result"]

    def yes(value):
        return "-" if value is None else ("yes" if value else "no")

    for row in rows:
        probe = "-" if row.get("probe_ms") is None else f"{row['probe_ms']:.0f}"
        if row.get("hang"):
            probe = f">{GIVE_UP_S * 1000}"
        peak = "-" if row.get("peak_mib") is None else f"{row['peak_mib']:.1f}"
        text = "-" if row.get("text") is None else str(row["text"])
        lines.append(f"{row['case']:24} {yes(row.get('listed')):8} "
                     f"{yes(row.get('confirmed')):11} {probe:>9} {peak:>12} {text:>11}  "
                     f"{row.get('result', '')}")
    return "\n".join(lines)


def child_main():
    """The case named on the command line, run by this user, its row printed for the parent."""
    program, examples, _, case, folder = sys.argv[1:6]
    entry = next(each for each in ENTRIES if each.case == case)
    path = os.path.join(folder, entry.name)
    row = {"case": case}
    try:
        check(not os.access(path, os.R_OK), f"{path} is readable by uid {os.getuid()}")
        run_case(program, examples, entry, folder, row)
    except Exception as error:
        # One line for the parent's report; the whole of it in the log above.
        harness.log(str(error) if isinstance(error, Failure) else traceback.format_exc())
        print("FAIL " + str(error).replace("\n", "; "), flush=True)
        return 1
    finally:
        print("ROW " + json.dumps(row), flush=True)
    return 0


def main():
    if len(sys.argv) > 3 and sys.argv[3] == "--child":
        return child_main()
    if len(sys.argv) < 3:
        return harness.main([])
    base, folder = build_folder(sys.argv[2])
    rows = []

    def case_for(entry):
        def case(program, examples):
            row = {"case": entry.case, "result": "FAIL"}
            rows.append(row)
            path = os.path.join(folder, entry.name)
            if entry.other_user and os.access(path, os.R_OK):
                if not run_as_other_user(program, examples, entry, folder, row):
                    row["result"] = "skipped"
                    harness.log(f"SKIP {entry.case}: this user reads {path} whatever its mode, and "
                            "cannot run the program as another user (only root can)")
                    return
            else:
                run_case(program, examples, entry, folder, row)
            row["result"] = "ok"
        case.__name__ = entry.case
        return case

    try:
        status = harness.main([case_for(entry) for entry in ENTRIES])
    finally:
        shutil.rmtree(base, ignore_errors=True)
    harness.log("\n" + table(rows))
    return status


if __name__ == "__main__":
    sys.exit(main())
