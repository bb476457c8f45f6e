"""The C sink that gathers a handle's streamed output between two calls."""
from ._native import ffi, lib


class Sink:
    """Owns a zovik_py_sink; use as a context manager so its memory goes
    back whatever happens."""

    def __init__(self) -> None:
        self._sink = ffi.new("zovik_py_sink *")
        self.user = self._sink
        self.write_fn = ffi.addressof(lib, "zovik_py_sink_write")

    def take(self) -> bytes:
        """What was written since the last take."""
        taken = ffi.unpack(ffi.cast("char *", self._sink.bytes), self._sink.size) if self._sink.size else b""
        lib.zovik_py_sink_clear(self._sink)
        return taken

    def move_into(self, pending: bytearray) -> None:
        if self._sink.size:
            pending += ffi.buffer(self._sink.bytes, self._sink.size)
            lib.zovik_py_sink_clear(self._sink)

    def close(self) -> None:
        lib.zovik_py_sink_release(self._sink)

    def __enter__(self) -> "Sink":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()
