"""A network namespace of one's own: the spirals' one-copy lock is an abstract socket, and
abstract sockets are per network namespace, so copies in different namespaces never see
each other's lock. X clients still reach an X server through its socket file.
Python 3 standard library only."""

import ctypes
import os

CLONE_NEWUSER = 0x10000000
CLONE_NEWNET = 0x40000000


def enter_private_network():
    """Moves the calling process into a network namespace of its own. Root makes a bare network
    namespace; another user makes it inside a user namespace that maps only itself. Returns
    why it could not, or None."""
    libc = ctypes.CDLL(None, use_errno=True)
    if os.geteuid() == 0:
        if libc.unshare(CLONE_NEWNET) == 0:
            return None
        return os.strerror(ctypes.get_errno())
    uid, gid = os.geteuid(), os.getegid()
    if libc.unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0:
        return os.strerror(ctypes.get_errno())
    try:
        with open("/proc/self/setgroups", "w") as f:
            f.write("deny")
        with open("/proc/self/uid_map", "w") as f:
            f.write(f"{uid} {uid} 1")
        with open("/proc/self/gid_map", "w") as f:
            f.write(f"{gid} {gid} 1")
    except OSError as error:
        return str(error)
    return None
