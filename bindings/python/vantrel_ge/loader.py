"""Finding and loading the bridge library, and the environment it expects.

Where the library is: the path given to load(), else the environment
variable VANTREL_GE_LIBRARY, else beside the package (in its folder, then in
the folder that holds it).

How it is loaded: on 32-bit Windows every export is __stdcall, so the stdcall
loader ctypes.WinDLL; everywhere else the C loader ctypes.CDLL.
"""

import ctypes
import os
import stat
import sys
import tempfile

ENVIRONMENT_VARIABLE = "VANTREL_GE_LIBRARY"
PACKAGE_FOLDER = os.path.dirname(os.path.abspath(__file__))


def library_file_name(platform=None):
    """The bridge's file name on a platform (sys.platform by default)."""
    platform = sys.platform if platform is None else platform
    if platform.startswith("win") or platform == "cygwin":
        return "vantrel_ge.dll"
    if platform == "darwin":
        return "libvantrel_ge.dylib"
    return "libvantrel_ge.so"


def candidate_paths(path=None, environ=None, platform=None, package_folder=PACKAGE_FOLDER):
    """The places looked at, in order: a given path alone, else the
    environment variable alone, else the two places beside the package."""
    environ = os.environ if environ is None else environ
    if path:
        return [os.fspath(path)]
    if environ.get(ENVIRONMENT_VARIABLE):
        return [environ[ENVIRONMENT_VARIABLE]]
    name = library_file_name(platform)
    return [os.path.join(package_folder, name), os.path.join(os.path.dirname(package_folder), name)]


def find_library(path=None, environ=None, platform=None, package_folder=PACKAGE_FOLDER):
    """The path of the library to load; FileNotFoundError naming every
    place looked at when there is none."""
    places = candidate_paths(path, environ, platform, package_folder)
    for place in places:
        if os.path.isfile(place):
            return os.path.abspath(place)
    raise FileNotFoundError(
        "no Vantrel GE library at " + ", ".join(places) +
        " (pass its path to load() or set " + ENVIRONMENT_VARIABLE + ")")


def choose_loader(platform=None, pointer_size=None):
    """ctypes.WinDLL (stdcall) on 32-bit Windows, ctypes.CDLL elsewhere.
    Looked up on ctypes when called, since WinDLL exists only on Windows."""
    platform = sys.platform if platform is None else platform
    pointer_size = ctypes.sizeof(ctypes.c_void_p) if pointer_size is None else pointer_size
    if platform == "win32" and pointer_size == 4:
        return getattr(ctypes, "WinDLL")
    return ctypes.CDLL


def _is_private_folder(path):
    """A real folder (no symbolic link) of the current user, closed to
    everyone else."""
    try:
        info = os.lstat(path)
    except OSError:
        return False
    if not stat.S_ISDIR(info.st_mode):
        return False
    if hasattr(os, "getuid"):
        return info.st_uid == os.getuid() and (info.st_mode & 0o077) == 0
    return True


def private_temp_folder(environ=None, platform=None):
    """A folder of the current user alone for the library's TEMP: on POSIX
    vantrel-temp-<uid> in XDG_RUNTIME_DIR or the system's temporary folder,
    created with owner-only rights and used only if it is the user's own
    with no rights for others; on Windows the user's LOCALAPPDATA\\Temp.
    A fresh private folder when neither can be had."""
    environ = os.environ if environ is None else environ
    platform = sys.platform if platform is None else platform
    if platform.startswith("win"):
        local = environ.get("LOCALAPPDATA")
        if local and os.path.isdir(os.path.join(local, "Temp")):
            return os.path.join(local, "Temp")
        return tempfile.mkdtemp(prefix="vantrel-")
    base = environ.get("XDG_RUNTIME_DIR")
    if not base or not os.path.isdir(base):
        base = tempfile.gettempdir()
    folder = os.path.join(base, "vantrel-temp-%d" % os.getuid())
    try:
        os.mkdir(folder, 0o700)
    except FileExistsError:
        pass
    except OSError:
        return tempfile.mkdtemp(prefix="vantrel-")
    if _is_private_folder(folder):
        return folder
    return tempfile.mkdtemp(prefix="vantrel-", dir=base)


def ensure_temp(environ=None, platform=None):
    """Gives TEMP a private folder of the user when it is unset (the library
    reads TEMP for the files it writes to show text). Gives the value."""
    environ = os.environ if environ is None else environ
    if not environ.get("TEMP"):
        environ["TEMP"] = private_temp_folder(environ, platform)
        platform = sys.platform if platform is None else platform
        if platform == "win32" and environ is os.environ:
            # The library's C runtime reads the process environment.
            ctypes.windll.kernel32.SetEnvironmentVariableW("TEMP", environ["TEMP"])
    return environ["TEMP"]


def open_library(path, loader=None):
    """Loads the library with the loader of this platform. On Windows its
    own folder is added to the DLL search, so that the engine beside it is
    found."""
    loader = choose_loader() if loader is None else loader
    if hasattr(os, "add_dll_directory"):
        os.add_dll_directory(os.path.dirname(os.path.abspath(path)))
    return loader(path)
