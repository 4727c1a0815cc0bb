"""The MD5 digest of a file, in capitals, computed once per content and kept in a cache folder.

The end-to-end cases digest many copies of the stand-in game: 749 MB files that are nearly all
holes, most of them byte for byte alike (every game a signal was sent to, every refused install).
Hashing each copy costs a second and a half of processor time. Here a file is first known by its
content: its length and every 4 KiB block that is not all zeros, with the block's offset, hashed
with SHA-256. Only the data parts of a sparse file need reading for that, so it takes
milliseconds. The MD5 digest of a content is computed the first time it is asked for and kept in
the cache folder under the content's name (written whole, then renamed, so that processes
sharing the folder never read half a digest); a later file with the same content gets the digest
that was computed for the same bytes. Two files with different bytes never share a name.
"""
import errno
import hashlib
import os

BLOCK = 4096
CHUNK = 1 << 20


def dataparts(fd, size):
    """The (start, end) ranges of the file that may hold data; the whole file where the system
    cannot tell holes apart."""
    parts, at = [], 0
    while at < size:
        try:
            start = os.lseek(fd, at, os.SEEK_DATA)
        except OSError as e:
            if e.errno == errno.ENXIO:
                break  # only a hole from here to the end
            return [(0, size)]  # no SEEK_DATA here: read it all
        end = os.lseek(fd, start, os.SEEK_HOLE)
        parts.append((start, end))
        at = end
    return parts


def contentname(fd, size):
    """The name of the content of the open file fd of size bytes."""
    name = hashlib.sha256(b"size %d\n" % size)
    zeros = bytes(CHUNK)
    done = 0  # blocks before this offset are in the name already
    for start, end in dataparts(fd, size):
        at = max(start - start % BLOCK, done)
        while at < end:
            chunk = os.pread(fd, min(CHUNK, end - at + (-(end - at)) % BLOCK), at)
            if not chunk:
                break
            if chunk != zeros[: len(chunk)]:
                for i in range(0, len(chunk), BLOCK):
                    block = chunk[i : i + BLOCK]
                    if block.count(0) != len(block):
                        name.update(b"%d\n" % (at + i))
                        name.update(block)
            at += len(chunk)
        done = max(done, at)
    return name.hexdigest()


def md5of(fd):
    digest = hashlib.md5()
    at = 0
    while True:
        chunk = os.pread(fd, CHUNK, at)
        if not chunk:
            return digest.hexdigest().upper()
        digest.update(chunk)
        at += len(chunk)


def known(cache, name):
    """The digest kept for the content name, or None."""
    try:
        with open(os.path.join(cache, name)) as f:
            digest = f.read().strip()
        return digest if len(digest) == 32 else None
    except FileNotFoundError:
        return None


def keep(cache, name, digest):
    os.makedirs(cache, exist_ok=True)
    kept = os.path.join(cache, name)
    part = "%s.%d" % (kept, os.getpid())
    with open(part, "w") as f:
        f.write(digest + "\n")
    os.replace(part, kept)


def digestof(path, cache):
    """The MD5 digest of the file at path, in capitals, from the cache when its content is known."""
    fd = os.open(path, os.O_RDONLY)
    try:
        name = contentname(fd, os.fstat(fd).st_size)
        digest = known(cache, name)
        if digest is None:
            digest = md5of(fd)
            keep(cache, name, digest)
        return digest
    finally:
        os.close(fd)

