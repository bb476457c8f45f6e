"""Output paths written whole or not at all.

A stream goes to a hidden temporary file beside its target and takes the
target's name only once it is complete, so that a failure (a bad argument, a
full disk, an exception in the caller's loop) leaves whatever file was there
before, and never a half-written one.
"""
import os
import stat
import tempfile
from typing import BinaryIO, Optional


def _umask() -> int:
    # Read where the kernel shows it: setting and restoring the mask to learn
    # it would change it for every other thread meanwhile.
    try:
        with open("/proc/self/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("Umask:"):
                    return int(line.split()[1], 8)
    except (OSError, ValueError):
        pass
    mask = os.umask(0o022)
    os.umask(mask)
    return mask


class ReplacingFile:
    """A binary file that replaces ``path`` on :meth:`commit` and vanishes on
    :meth:`abandon`. A path that names something other than a regular file
    (a device, a pipe) is written directly, as it cannot be replaced."""

    def __init__(self, path: "os.PathLike[str] | str") -> None:
        # Through a symbolic link to the file it names, as writing would go.
        self.path = os.path.realpath(os.fspath(path))
        self._temporary: Optional[str] = None
        try:
            existing: Optional[os.stat_result] = os.stat(self.path)
        except FileNotFoundError:
            existing = None
        if existing is not None and not stat.S_ISREG(existing.st_mode):
            self.file: BinaryIO = open(self.path, "wb")
            return
        folder, name = os.path.split(self.path)
        descriptor, self._temporary = tempfile.mkstemp(prefix="." + name + ".", suffix=".part", dir=folder or ".")
        try:
            # The mode the file would have had: the old one's, else a new
            # file's under the umask (mkstemp's own is owner-only).
            mode = stat.S_IMODE(existing.st_mode) if existing is not None else 0o666 & ~_umask()
            os.fchmod(descriptor, mode)
            self.file = os.fdopen(descriptor, "w+b")
        except BaseException:
            os.close(descriptor)
            os.unlink(self._temporary)
            raise

    def commit(self) -> None:
        self.file.flush()
        if self._temporary is not None:
            os.fsync(self.file.fileno())
        self.file.close()
        if self._temporary is not None:
            os.replace(self._temporary, self.path)
            self._temporary = None

    def abandon(self) -> None:
        # Closing flushes what is buffered, which fails again where the
        # write failed; the temporary goes all the same.
        try:
            self.file.close()
        except OSError:
            pass
        if self._temporary is not None:
            try:
                os.unlink(self._temporary)
            except OSError:
                pass
            self._temporary = None
