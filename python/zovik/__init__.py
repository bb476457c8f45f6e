"""ZOVIK for Python: .zk7 streams read into numpy arrays and written from
them, shaped like soundfile's interface.

>>> data, rate = zovik.read("speech.zk7")          # float64 in -1..1
>>> zovik.write("copy.zk7", data, rate, best=True)  # the tuned encoder

Every array is converted and coded by libzovik, so the bytes are those of
the zovik command and the samples those of zovik402 d.
"""
from ._decoding import Info, blocks, check, decode, info, read
from ._encoding import Encoder, encode, write
from ._errors import Error, StreamWarning
from ._native import ffi as _ffi
from ._native import lib as _lib

__all__ = [
    "Encoder",
    "Error",
    "Info",
    "StreamWarning",
    "blocks",
    "check",
    "decode",
    "encode",
    "info",
    "read",
    "write",
    "library_version",
]

__version__ = "4.3.0"


def library_version() -> str:
    """The version of the libzovik actually loaded, as "4.2.0"."""
    return _ffi.string(_lib.zovik_version()).decode("ascii")
