# SPDX-License-Identifier: GPL-3.0-or-later
"""Processes and folders of this machine: a process's children, wait channel and peak memory,
another user to run as, and what a folder holds."""

import os
import shutil
import tempfile


def children(pid):
    """The pids of the process's children, of all its threads."""
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as file:
                found += [int(each) for each in file.read().split()]
    except OSError:
        pass
    return found


def wait_channel(pid):
    """Where in the kernel the process sleeps; empty once it is gone."""
    try:
        with open(f"/proc/{pid}/wchan") as file:
            return file.read().strip()
    except OSError:
        return ""


def peak_memory_kib(pid):
    """The process's peak resident memory (VmHWM), in KiB; None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as file:
            for line in file:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def other_user(name="nobody"):
    """(uid, gid) of the account to run programs as another user, or None when this script
    cannot switch to it (it does not run as root, or there is no such account)."""
    import pwd
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        return None
    try:
        entry = pwd.getpwnam(name)
    except KeyError:
        return None
    return entry.pw_uid, entry.pw_gid


def as_user(user):
    """The argv prefix that runs a command as user (uid, gid), with no supplementary groups."""
    uid, gid = user
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", "--"]


def owned_folder(user, prefix, mode=0o700):
    """A new folder in the temporary folder, owned by user (uid, gid)."""
    path = tempfile.mkdtemp(prefix=prefix)
    os.chown(path, *user)
    os.chmod(path, mode)
    return path


def tree(path):
    """Every entry below path, as paths relative to it (links not followed); an empty set for a
    folder that does not exist."""
    found = set()
    for folder, dirs, files in os.walk(path):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(folder, name), path))
    return found
