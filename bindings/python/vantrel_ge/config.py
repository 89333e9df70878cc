"""Package settings: the 8-bit encoding of every text, and whether NumPy
arrays are used.

    import vantrel_ge
    vantrel_ge.settings.encoding = "cp1252"   # or "ansi" on Windows
    vantrel_ge.settings.use_numpy = False     # lists of lists instead
"""

import codecs
import sys

try:
    import numpy
except ImportError:  # the package works without it, with lists
    numpy = None

DEFAULT_ENCODING = "utf-8"


class Settings:
    def __init__(self):
        self._encoding = DEFAULT_ENCODING
        self.use_numpy = numpy is not None

    @property
    def encoding(self):
        """The encoding of every text passed to and from the library (the
        library itself knows only 8-bit characters). UTF-8 by default;
        "ansi" names the Windows ANSI code page. Must keep ASCII as it is
        and use no zero bytes for other characters."""
        return self._encoding

    @encoding.setter
    def encoding(self, name):
        if name == "ansi":
            if not sys.platform.startswith("win"):
                raise ValueError("the ANSI code page exists on Windows only")
            name = "mbcs"
        codec = codecs.lookup(name).name
        if "A\n".encode(codec) != b"A\n":
            raise ValueError("%s is no 8-bit encoding that keeps ASCII" % name)
        self._encoding = codec

    def numpy(self):
        """The NumPy module when arrays are wanted and NumPy is there."""
        return numpy if self.use_numpy else None


settings = Settings()


def encode(text):
    """A text for the library: str in the package's encoding, or bytes as
    they are; no zero byte inside."""
    data = text if isinstance(text, bytes) else str(text).encode(settings.encoding,
                                                                  "surrogateescape")
    if b"\0" in data:
        raise ValueError("a text for the library cannot hold a zero character")
    return data


def decode(data):
    """A text from the library; bytes the encoding cannot read survive as
    surrogates, so that a text read and put back is unchanged."""
    return data.decode(settings.encoding, "surrogateescape")
