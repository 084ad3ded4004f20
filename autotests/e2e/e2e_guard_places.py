# SPDX-License-Identifier: GPL-3.0-or-later
"""The single-instance guard where the real program alone shows it: ended by the session
(SIGTERM, SIGHUP) it lets go of its lock as its exit button does, also while a message box of
`ormik --edit FILE`'s start waits for an answer; with no usable runtime folder
the lock goes to the user's cache, never to the folder the program was started from; a FIFO at
the lock's path does not hang the start."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import host  # noqa: E402
import places  # noqa: E402
import sessions  # noqa: E402
from harness import check, stays  # noqa: E402

LOCK = "ormik.lock"


def _signal_ends(session, process, sig, runtime, examples):
    """`sig` ends `process` as its exit button would: status 0, the lock gone, and the next start
    is the only copy."""
    os.kill(process.pid, sig)
    status = session.wait_exit(process, f"the program after {sig.name}", 10)
    check(status == 0, f"after {sig.name} the program ended with status {status}, "
          "not as by its exit button")
    left = sorted(os.listdir(runtime))
    check(LOCK not in left, f"{sig.name} left the lock behind: {left}")
    second = session.start_program(cwd=examples, runtime_dir=runtime)
    session.wait_main_window(second)
    check(not session.windows(name=places.GUARD_TITLE),
          f"the start after {sig.name} warns of a second copy")


def _ends_by(sig):
    def case(program, examples):
        with sessions.Session(program, name=f"signal-{sig.name}") as session:
            runtime = session.new_runtime_dir()
            first = session.start_program(cwd=examples, runtime_dir=runtime)
            session.wait_main_window(first)
            check(os.path.exists(os.path.join(runtime, LOCK)), "the running copy has no lock")
            _signal_ends(session, first, sig, runtime, examples)
    case.__name__ = f"ends_by_{sig.name.lower()}"
    return case


def _ends_in_the_editors_box(sig, kind):
    """`ormik --edit FILE` with a file the editor warns about or asks about: a signal while that
    box waits ends the program, lock and all, rather than only the box."""
    def case(program, examples):
        with sessions.Session(program, name=f"edit-box-{kind}-{sig.name}") as session:
            runtime = session.new_runtime_dir()
            folder = session.folder("tests")
            path = os.path.join(folder, "bad.tst")
            if kind == "utf8":
                # UTF-8 without a byte order mark: the editor asks whether to read it so.
                with open(os.path.join(examples, "stress.tst"), "rb") as sample:
                    text = sample.read().decode("cp1251")
                with open(path, "wb") as file:
                    file.write(text.encode("utf-8"))
            else:
                os.mkdir(path)  # a folder: «не удалось открыть»
            process = session.start("ormik", [session.program, "--edit", path], cwd=folder,
                                    env={"XDG_RUNTIME_DIR": runtime})
            session.wait_window("Создание теста", pid=process.pid, timeout=20)
            check(os.path.exists(os.path.join(runtime, LOCK)), "the running copy has no lock")
            _signal_ends(session, process, sig, runtime, examples)
    case.__name__ = f"ends_by_{sig.name.lower()}_in_the_editors_{kind}_box"
    return case


def second_copy_by_signal_while_warning(program, examples):
    """A second copy ended by SIGTERM while it shows its warning ends at once, and the first
    copy keeps its lock."""
    with sessions.Session(program, name="signal-warning") as session:
        runtime = session.new_runtime_dir()
        first = session.start_program(cwd=examples, runtime_dir=runtime)
        session.wait_main_window(first)
        second = session.start_program(cwd=examples, runtime_dir=runtime)
        session.wait_window(places.GUARD_TITLE, pid=second.pid)
        os.kill(second.pid, signal.SIGTERM)
        status = session.wait_exit(second, "the warning copy after SIGTERM", 10)
        check(status == 0, f"the warning copy ended with status {status}")
        check(first.poll() is None, "the first copy ended")
        check(os.path.exists(os.path.join(runtime, LOCK)), "the first copy's lock went")


def no_runtime_folder(program, examples):
    """XDG_RUNTIME_DIR names a folder of another user, and so does Qt's fallback in the
    temporary folder (any local user can make it first): Qt finds no runtime folder. Two copies
    started from two folders are still one program, the lock is in the user's cache, and
    neither folder gets a lock."""
    user = host.other_user()
    if user is None:
        harness.log("skipped: needs root to make another user's runtime folder")
        return
    import pwd
    with sessions.Session(program, name="no-runtime") as session:
        foreign = host.owned_folder(user, "ormik-foreign-runtime-")
        temporary = session.folder("tmp")
        fallback = os.path.join(temporary, "runtime-" + pwd.getpwuid(os.geteuid()).pw_name)
        os.mkdir(fallback, 0o700)
        os.chown(fallback, *user)
        try:
            cache = session.folder("cache")
            env = {"XDG_CACHE_HOME": cache, "TMPDIR": temporary}
            here, there = session.folder("here"), session.folder("there")
            first = session.start_program(cwd=here, runtime_dir=foreign, env=env)
            session.wait_main_window(first)
            second = session.start_program(cwd=there, runtime_dir=foreign, env=env)
            box = session.wait_window(places.GUARD_TITLE, pid=second.pid)
            session.key(box, "Return")
            session.wait_exit(second, "the second copy after OK on its warning", 10)
            check(first.poll() is None, "the first copy ended")
            for folder in (here, there, foreign, fallback):
                check(LOCK not in os.listdir(folder), f"a lock was made in {folder}")
            check(os.path.exists(os.path.join(cache, "ormik", LOCK)),
                  f"no lock in the cache: {sorted(host.tree(cache))}")
            check(os.stat(os.path.join(cache, "ormik")).st_mode & 0o077 == 0,
                  "the cache's folder for the lock is open to others")
        finally:
            os.rmdir(foreign)


def handover_from_odd_places(program, examples):
    """The hand-over of a test to the running copy works from a runtime folder too deep for a
    socket's address, and with a folder left where its socket belongs."""
    for odd in ("deep", "folder"):
        with sessions.Session(program, name=f"handover-{odd}") as session:
            runtime = session.new_runtime_dir()
            if odd == "deep":
                while len(os.fsencode(runtime)) <= 120:
                    runtime = os.path.join(runtime, "глубже")
                os.makedirs(runtime, mode=0o700)
            else:
                os.makedirs(os.path.join(runtime, "ormik.socket", "inner"))
            first = session.start_program(cwd=examples, runtime_dir=runtime)
            session.wait_main_window(first)
            second = session.start("ormik", [session.program, "stress.tst"], cwd=examples,
                                   env={"XDG_RUNTIME_DIR": runtime})
            status = session.wait_exit(second, f"the copy that handed over its file ({odd})", 10)
            check(status == 0, f"the hand-over ({odd}) ended with {status}: "
                  f"{session.program_log(second)}")
            check(not session.windows(name=places.GUARD_TITLE),
                  f"a guard's message is shown ({odd})")
            check(first.poll() is None, f"the running copy ended ({odd})")


def fifo_at_the_lock(program, examples):
    """A FIFO where the lock belongs: the program starts as the only copy, and the lock is a
    regular file once more."""
    with sessions.Session(program, name="fifo-lock") as session:
        runtime = session.new_runtime_dir()
        os.mkfifo(os.path.join(runtime, LOCK))
        first = session.start_program(cwd=examples, runtime_dir=runtime)
        session.wait_main_window(first)
        stays("no warning of a second copy",
              lambda: not session.windows(name=places.GUARD_TITLE), duration=0.5)
        mode = os.lstat(os.path.join(runtime, LOCK)).st_mode
        check(os.path.isfile(os.path.join(runtime, LOCK)) and not os.path.islink(
            os.path.join(runtime, LOCK)), f"the lock's path holds mode {mode:o}")


if __name__ == "__main__":
    sys.exit(harness.main([_ends_by(signal.SIGTERM), _ends_by(signal.SIGHUP),
                           _ends_in_the_editors_box(signal.SIGTERM, "unopened"),
                           _ends_in_the_editors_box(signal.SIGHUP, "utf8"),
                       second_copy_by_signal_while_warning, no_runtime_folder,
                       fifo_at_the_lock, handover_from_odd_places]))
