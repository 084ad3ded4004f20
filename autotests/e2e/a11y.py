# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader sees of the program, over at-spi (Debian's python3-pyatspi).

The program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the same session bus as this
script (dbus-run-session). Nothing here runs a main loop, so the at-spi cache, which only events
keep fresh, is switched off: every read asks the program.
"""

import pyatspi  # noqa: F401  (sets the registry up; the objects below are its Atspi objects)
from gi.repository import Atspi

from harness import Failure, wait_for

Role = Atspi.Role
State = Atspi.StateType

_desktop = Atspi.get_desktop(0)
_desktop.set_cache_mask(Atspi.Cache.NONE)


def _fresh(accessible):
    try:
        accessible.clear_cache()
    except Exception:
        pass
    return accessible


def name_of(accessible):
    return _fresh(accessible).get_name() or ""


def description_of(accessible):
    return _fresh(accessible).get_description() or ""


def role(accessible):
    return accessible.get_role()


def states(accessible):
    return _fresh(accessible).get_state_set()


def enabled(accessible):
    state_set = states(accessible)
    return state_set.contains(State.ENABLED) or state_set.contains(State.SENSITIVE)


def checked(accessible):
    return states(accessible).contains(State.CHECKED)


def showing(accessible):
    return states(accessible).contains(State.SHOWING)


def selected(accessible):
    return states(accessible).contains(State.SELECTED)


def children(accessible):
    count = _fresh(accessible).get_child_count()
    found = []
    for index in range(count):
        child = accessible.get_child_at_index(index)
        if child is not None:
            found.append(child)
    return found


def descendants(accessible):
    """Depth-first, the accessible itself first."""
    stack = [accessible]
    while stack:
        current = stack.pop()
        yield current
        try:
            stack.extend(reversed(children(current)))
        except Exception:
            pass  # gone meanwhile


def matches(accessible, role=None, name=None, roles=None, where=None):
    try:
        if role is not None and accessible.get_role() != role:
            return False
        if roles is not None and accessible.get_role() not in roles:
            return False
        if name is not None and name_of(accessible) != name:
            return False
        return where is None or where(accessible)
    except Exception:
        return False


def find_all(root, **criteria):
    return [each for each in descendants(root) if matches(each, **criteria)]


def find(root, **criteria):
    for each in descendants(root):
        if matches(each, **criteria):
            return each
    return None


def wait_find(root, what, timeout=10.0, **criteria):
    def probe():
        return find(root, **criteria)
    try:
        return wait_for(what, probe, timeout)
    except Failure as error:
        raise Failure(f"{error}; at-spi shows:\n{dump(root)}") from None


def applications():
    """(process id, name, accessible) of every application on the at-spi desktop."""
    found = []
    for app in children(_desktop):
        try:
            found.append((app.get_process_id(), name_of(app), app))
        except Exception:
            pass
    return found


def wait_application(pid, timeout=30.0):
    def probe():
        for each_pid, _, app in applications():
            if each_pid == pid:
                app.set_cache_mask(Atspi.Cache.NONE)
                return app
        return None
    try:
        return wait_for(f"the program (pid {pid}) to appear on the at-spi desktop", probe, timeout)
    except Failure as error:
        seen = [(each_pid, each_name) for each_pid, each_name, _ in applications()]
        raise Failure(f"{error}; the desktop shows {seen}") from None


def text(accessible):
    accessible = _fresh(accessible)
    count = accessible.get_character_count()
    return accessible.get_text(0, count) if count else ""


def extents(accessible):
    """(x, y, width, height) on the screen."""
    box = _fresh(accessible).get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def actions(accessible):
    try:
        return [accessible.get_action_name(i) for i in range(accessible.get_n_actions())]
    except Exception:
        return []


def act(accessible, *preferred):
    """Runs the first of the preferred actions (case ignored) that the accessible offers."""
    offered = actions(accessible)
    lowered = [each.lower() for each in offered]
    for wanted in preferred:
        if wanted.lower() in lowered:
            accessible.do_action(lowered.index(wanted.lower()))
            return offered[lowered.index(wanted.lower())]
    raise Failure(f"{describe(accessible)} offers none of the actions {preferred}; it offers "
                  f"{offered}")


def press(accessible):
    return act(accessible, "Press", "Click", "Activate", "Toggle")


def describe(accessible):
    try:
        state_set = states(accessible)
        flags = [label for label, state in (("enabled", State.ENABLED),
                                            ("showing", State.SHOWING),
                                            ("checked", State.CHECKED),
                                            ("selected", State.SELECTED),
                                            ("focused", State.FOCUSED))
                 if state_set.contains(state)]
        details = f"{accessible.get_role_name()} {name_of(accessible)!r}"
        if description_of(accessible):
            details += f" description {description_of(accessible)!r}"
        return details + (f" [{', '.join(flags)}]" if flags else "")
    except Exception as error:
        return f"<gone: {error}>"


def dump(root, depth=0, limit=200):
    """The tree below root as indented lines, for failure messages."""
    lines = []

    def walk(accessible, level):
        if len(lines) >= limit:
            return
        lines.append("  " * level + describe(accessible))
        try:
            for child in children(accessible):
                walk(child, level + 1)
        except Exception:
            pass
    walk(root, depth)
    return "\n".join(lines)

