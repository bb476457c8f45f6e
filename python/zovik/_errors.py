"""The package's exceptions and warning, and the one place that turns a
library status into them."""
from typing import Optional

from ._native import ffi, lib

# zovik_check's status for a stream that holds fewer blocks than its header
# declares; no failure: the stream still decodes.
ENDS_EARLY = lib.ZOVIK_ENDS_EARLY


class Error(Exception):
    """A failure the library reported.

    ``status`` is the library's status code (a negative ``ZOVIK_ERR_`` value,
    or ``ZOVIK_ENDS_EARLY`` for a cut stream read with ``strict=True``),
    ``text`` the library's sentence for it (``zovik_strerror``) and
    ``context`` what was being done (or, for a cut stream, how many blocks
    it holds).
    """

    def __init__(self, status: int, text: Optional[str] = None, context: Optional[str] = None) -> None:
        self.status = status
        self.text = text if text is not None else status_text(status)
        self.context = context
        super().__init__(f"{context}: {self.text}" if context else self.text)


class StreamWarning(UserWarning):
    """A stream ends before its last declared block: it decodes, the missing
    samples being silence, as the zovik command decodes it."""


def status_text(status: int) -> str:
    return ffi.string(lib.zovik_strerror(status)).decode("utf-8", "replace")


def check_status(status: int, context: str) -> None:
    """Raises Error for a failed status; returns for ZOVIK_OK."""
    if status != lib.ZOVIK_OK:
        raise Error(status, context=context)
