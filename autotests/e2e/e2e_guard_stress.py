# SPDX-License-Identifier: GPL-3.0-or-later
"""The single-instance guard of the real program under stress (e2e_guard.py is the quick check).

Twenty copies released in one instant, again and again: each time exactly one shows its main
window and every other one the warning, and goes after OK. Every other round ends with the
winner killed by SIGKILL, so that the next twenty race over the lock of a dead copy; the rounds
between end by the exit button, after which nothing of the guard may stay in the runtime folder.
Copies killed at any moment of their start never block the next one, and another user runs a
copy of their own beside the first user's.

ORMIK_GUARD_ROUNDS sets the number of rounds (20 by default, about a second each).
"""

import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import host  # noqa: E402
import places  # noqa: E402
import sessions  # noqa: E402
from harness import Failure, check, wait_for  # noqa: E402

COPIES = 20
ROUNDS = int(os.environ.get("ORMIK_GUARD_ROUNDS", "20"))
LOCK = "ormik.lock"


def guard_files(runtime):
    return sorted(name for name in os.listdir(runtime) if name.startswith(LOCK))


def outcome(session, copies, timeout=60.0):
    """Waits until every copy shows its main window or the warning; returns (winner, window,
    boxes): the one copy with a main window, that window, and {window: pid} of the warnings."""
    pids = {copy.pid for copy in copies}

    def settled():
        for copy in copies:
            if copy.poll() is not None:
                raise Failure(f"copy {copy.pid} ended with status {copy.returncode} before its "
                              f"warning was answered: {session.program_log(copy)}")
        shown = len(session.windows(name=places.MAIN_TITLE)) + len(
            session.windows(name=places.GUARD_TITLE))
        return shown >= len(copies)

    wait_for(f"{len(copies)} copies to show a main window or a warning each", settled,
             timeout=timeout, interval=0.05)
    mains = {window: pid for window, pid in session.window_pids(places.MAIN_TITLE).items()
             if pid in pids}
    boxes = {window: pid for window, pid in session.window_pids(places.GUARD_TITLE).items()
             if pid in pids}
    check(len(mains) == 1, f"{len(mains)} copies show a main window (pids "
          f"{sorted(mains.values())}); {len(boxes)} show the warning")
    check(len(boxes) == len(copies) - 1, f"{len(boxes)} copies show the warning, expected "
          f"{len(copies) - 1}")
    winner = next(iter(mains.values()))
    check(winner not in boxes.values() and len(set(boxes.values())) == len(boxes),
          f"a copy shows more than one of the windows: main {winner}, warnings "
          f"{sorted(boxes.values())}")
    window = next(iter(mains))
    check(session.geometry(window)[2:] == places.MAIN_SIZE,
          f"the winner's window is {session.geometry(window)[2:]}, not {places.MAIN_SIZE}")
    return next(copy for copy in copies if copy.pid == winner), window, boxes


def answer_warnings(session, copies, boxes):
    """OK on every warning; each of those copies must end with status 0."""
    session.dismiss(list(boxes))
    for copy in copies:
        if copy.pid in boxes.values():
            status = session.wait_exit(copy, f"copy {copy.pid} after OK on its warning")
            check(status == 0, f"copy {copy.pid} ended with status {status} after OK")


def exit_normally(session, process, window, runtime, what):
    session.raise_window(window)
    session.click(window, *places.COMMAND7)
    status = session.wait_exit(process, f"{what} after the exit button")
    check(status == 0, f"{what} ended with status {status} after the exit button")
    left = os.listdir(runtime)
    check(not left, f"{what} left {sorted(left)} in its runtime folder after the exit button")


def copies_at_once(program, examples):
    with sessions.Session(program, name="stress") as session:
        runtime = session.new_runtime_dir()
        started = time.monotonic()
        for number in range(1, ROUNDS + 1):
            stale = guard_files(runtime)
            what = f"round {number}" + (f" (on the lock of a killed copy: {stale})"
                                        if stale else "")
            begun = time.monotonic()
            try:
                copies = session.start_together("ormik-together", [session.program], COPIES,
                                                cwd=examples, env={"XDG_RUNTIME_DIR": runtime})
                winner, window, boxes = outcome(session, copies)
                settled = time.monotonic() - begun
                answer_warnings(session, copies, boxes)
                running = [copy.pid for copy in copies if copy.poll() is None]
                check(running == [winner.pid], f"still running: {running}, expected only the "
                      f"winner {winner.pid}")
                check(session.is_mapped(window), "the winner lost its main window")
                if number % 2:
                    # The next round starts on a lock whose holder is gone.
                    os.kill(winner.pid, signal.SIGKILL)
                    winner.wait(10)
                    wait_for("the killed copy's window to go",
                             lambda: not session.windows(pid=winner.pid))
                    ending = "killed"
                else:
                    exit_normally(session, winner, window, runtime, "the winner")
                    ending = "exit button"
            except Failure as error:
                raise Failure(f"{what}: {error}") from None
            harness.log(f"{what}: one main window and {len(boxes)} warnings after {settled:.1f} s, "
                    f"round done in {time.monotonic() - begun:.1f} s, ended by {ending}")
        harness.log(f"{ROUNDS} rounds of {COPIES} copies in {time.monotonic() - started:.1f} s")


def killed_at_any_moment(program, examples):
    """Copies killed with SIGKILL while starting, or while holding the guard with their window
    shown: the next copy always gets its main window, never the warning."""
    delays = [0.0, 0.005, 0.01, 0.02, 0.04, 0.06, 0.08, 0.1, 0.15, 0.2, 0.3, None, None]
    with sessions.Session(program, name="killed") as session:
        runtime = session.new_runtime_dir()
        env = {"XDG_RUNTIME_DIR": runtime}
        for delay in delays:
            what = ("a copy killed with its main window shown" if delay is None
                    else f"a copy killed {delay * 1000:.0f} ms after its start")
            victim = session.start("ormik", [session.program], cwd=examples, env=env)
            if delay is None:
                session.wait_main_window(victim)
                check(guard_files(runtime) == [LOCK], f"the running copy holds no lock: "
                      f"{os.listdir(runtime)}")
            else:
                time.sleep(delay)
            os.kill(victim.pid, signal.SIGKILL)
            victim.wait(10)
            left = guard_files(runtime)
            following = session.start("ormik", [session.program], cwd=examples, env=env)
            try:
                window = session.wait_main_window(following)
            except Failure as error:
                warned = session.windows(pid=following.pid, name=places.GUARD_TITLE)
                raise Failure(f"after {what} (leaving {left}), the next start "
                              + ("shows the warning" if warned else f"failed: {error}")) \
                    from None
            check(not session.windows(name=places.GUARD_TITLE), f"after {what} a warning shows")
            harness.log(f"{what} (left {left or 'nothing'}): the next copy runs")
            exit_normally(session, following, window, runtime, f"the copy after {what}")


def other_user_runs_own_copy(program, examples):
    """A second user on the same display, with a runtime folder of their own, starts a copy
    while the first user's copy runs; the guard still works for each user alone."""
    user = host.other_user()
    if user is None:
        harness.log("SKIP other_user_runs_own_copy: only root can run a copy as another user")
        return
    with sessions.Session(program, name="user") as session:
        runtime = session.new_runtime_dir()
        first = session.start_program(cwd=examples, runtime_dir=runtime)
        first_window = session.wait_main_window(first)
        home = host.owned_folder(user, "ormik-e2e-other-user-")
        try:
            folders = {}
            for name in ("runtime", "bus"):
                folders[name] = os.path.join(home, name)
                os.mkdir(folders[name], 0o700)
                os.chown(folders[name], *user)
            other_runtime = folders["runtime"]
            # The user has a session bus of their own, as at a desktop (the first user's is not
            # theirs to use); it keeps its files apart from the program's runtime folder.
            argv = host.as_user(user) + ["dbus-run-session", "--", "env",
                                        f"XDG_RUNTIME_DIR={other_runtime}", session.program]
            env = {"XDG_RUNTIME_DIR": folders["bus"], "HOME": home}

            def start():
                launcher = session.start("ormik-other-user", argv, cwd=examples, env=env)
                return sessions.Traced(session, launcher, session.program)
            other = start()
            try:
                window = session.wait_main_window(other)
            except Failure as error:
                warned = session.windows(pid=other.pid, name=places.GUARD_TITLE)
                raise Failure(f"uid {user[0]} gets no copy of their own while uid "
                              f"{os.getuid()}'s runs: "
                              + ("it shows the warning" if warned else str(error))) from None
            check(os.stat(os.path.join(other_runtime, LOCK)).st_uid == user[0],
                  "the other user's lock is not theirs")
            check(first.poll() is None, "the first user's copy ended")

            second = start()
            box = session.wait_window(places.GUARD_TITLE, pid=second.pid, timeout=20)
            session.dismiss([box])
            status = session.wait_exit(second, "the other user's second copy after OK")
            check(status == 0, f"the other user's second copy ended with status {status}")

            exit_normally(session, other, window, other_runtime, f"uid {user[0]}'s copy")
        finally:
            shutil.rmtree(home, ignore_errors=True)
        check(first.poll() is None, "the first user's copy ended with the other user's")
        exit_normally(session, first, first_window, runtime, "the first user's copy")


if __name__ == "__main__":
    sys.exit(harness.main([copies_at_once, killed_at_any_moment, other_user_runs_own_copy]))
