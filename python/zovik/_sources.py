"""Where streams come from and go to: paths, file objects or bytes."""
import os
from typing import BinaryIO, Iterator, Union

from ._replacing import ReplacingFile

Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, BinaryIO]
Target = Union[str, "os.PathLike[str]", BinaryIO]

# Bytes read at a time from files and file objects when streaming.
PIECE_SIZE = 1 << 16


def is_bytes(source: object) -> bool:
    return isinstance(source, (bytes, bytearray, memoryview))


def is_file_object(source: object) -> bool:
    return hasattr(source, "read") or hasattr(source, "write")


def whole(source: Source) -> Union[bytes, bytearray, memoryview]:
    """The whole stream: bytes as they are, a file object read to its end,
    a path read in."""
    if is_bytes(source):
        return source  # type: ignore[return-value]
    if is_file_object(source):
        data = source.read()  # type: ignore[union-attr]
        if not is_bytes(data):
            raise TypeError("the file object must be opened in binary mode")
        return data
    with open(os.fspath(source), "rb") as file:  # type: ignore[arg-type]
        return file.read()


def pieces(source: Source) -> Iterator[Union[bytes, memoryview]]:
    """The stream in pieces of at most PIECE_SIZE bytes."""
    if is_bytes(source):
        view = memoryview(source).cast("B")  # type: ignore[arg-type]
        for start in range(0, len(view), PIECE_SIZE):
            yield view[start : start + PIECE_SIZE]
        return
    if is_file_object(source):
        yield from _read_pieces(source)  # type: ignore[arg-type]
        return
    with open(os.fspath(source), "rb") as file:  # type: ignore[arg-type]
        yield from _read_pieces(file)


def _read_pieces(file: BinaryIO) -> Iterator[bytes]:
    while True:
        piece = file.read(PIECE_SIZE)
        if not is_bytes(piece):
            raise TypeError("the file object must be opened in binary mode")
        if not piece:
            return
        yield piece


def put(target: Target, stream: bytes) -> None:
    """Writes a whole stream to a path (replacing what was there only once
    the stream is all written) or a file object."""
    if is_file_object(target):
        target.write(stream)  # type: ignore[union-attr]
        return
    output = ReplacingFile(target)  # type: ignore[arg-type]
    try:
        output.file.write(stream)
        output.commit()
    except BaseException:
        output.abandon()
        raise
