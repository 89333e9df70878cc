"""Where the library is looked for, which ctypes loader opens it, and the
TEMP folder the package provides."""

import ctypes
import os
import stat

import pytest

import vantrel_ge
from vantrel_ge import loader


@pytest.mark.parametrize(
    "platform, pointer_size, expected",
    [("win32", 4, "WinDLL"), ("win32", 8, "CDLL"), ("linux", 8, "CDLL"), ("linux", 4, "CDLL"),
     ("darwin", 8, "CDLL")])
def test_the_stdcall_loader_serves_32_bit_windows_alone(monkeypatch, platform, pointer_size,
                                                        expected):
    class WinDLL(ctypes.CDLL):  # ctypes has no WinDLL off Windows
        pass

    monkeypatch.setattr(ctypes, "WinDLL", WinDLL, raising=False)
    chosen = loader.choose_loader(platform, pointer_size)
    assert chosen is (WinDLL if expected == "WinDLL" else ctypes.CDLL)


def test_a_library_loaded_as_on_32_bit_windows_goes_through_the_stdcall_loader(
        monkeypatch, library):
    opened = []

    class WinDLL(ctypes.CDLL):
        def __init__(self, path, *args, **kwargs):
            opened.append(path)
            super().__init__(path, *args, **kwargs)

    monkeypatch.setattr(ctypes, "WinDLL", WinDLL, raising=False)
    real_choose = loader.choose_loader
    monkeypatch.setattr(loader, "choose_loader", lambda: real_choose("win32", 4))
    loaded = vantrel_ge.Library(library.path)
    assert opened == [library.path]
    assert isinstance(loaded.raw, WinDLL)
    buffer = ctypes.create_string_buffer(16)
    assert loaded.raw.ge_Version(buffer, 15) == 0 and buffer.value == b"5.1.5"


def test_the_library_is_found_by_argument_then_environment_then_beside_the_package(tmp_path):
    package = tmp_path / "site" / "vantrel_ge"
    package.mkdir(parents=True)
    name = loader.library_file_name("linux")
    beside_parent = tmp_path / "site" / name
    beside_parent.write_bytes(b"")
    given = tmp_path / "given.so"
    given.write_bytes(b"")
    from_environment = tmp_path / "environment.so"
    from_environment.write_bytes(b"")
    environ = {loader.ENVIRONMENT_VARIABLE: str(from_environment)}

    def find(path=None, env=None):
        return loader.find_library(path, env if env is not None else {}, "linux", str(package))

    assert find(given, environ) == str(given)
    assert find(None, environ) == str(from_environment)
    assert find() == str(beside_parent)
    (package / name).write_bytes(b"")
    assert find() == str(package / name), "the package's own folder comes first"
    with pytest.raises(FileNotFoundError) as missing:
        find(None, {loader.ENVIRONMENT_VARIABLE: str(tmp_path / "absent.so")})
    assert "absent.so" in str(missing.value) and loader.ENVIRONMENT_VARIABLE in str(missing.value)


@pytest.mark.parametrize("platform, name", [("linux", "libvantrel_ge.so"),
                                            ("win32", "vantrel_ge.dll"),
                                            ("darwin", "libvantrel_ge.dylib")])
def test_file_names(platform, name):
    assert loader.library_file_name(platform) == name


def test_an_unset_temp_gets_a_private_folder_of_the_user(tmp_path):
    environ = {"XDG_RUNTIME_DIR": str(tmp_path)}
    folder = loader.ensure_temp(environ, "linux")
    assert environ["TEMP"] == folder
    assert os.path.dirname(folder) == str(tmp_path)
    info = os.lstat(folder)
    assert stat.S_ISDIR(info.st_mode) and info.st_uid == os.getuid()
    assert stat.S_IMODE(info.st_mode) == 0o700
    assert loader.ensure_temp(environ, "linux") == folder, "found again the next time"
    assert loader.ensure_temp({"TEMP": "/kept"}, "linux") == "/kept"


@pytest.mark.parametrize("trap", ["open to others", "symbolic link", "a file"])
def test_a_temp_folder_that_is_not_private_is_not_used(tmp_path, trap):
    place = tmp_path / ("vantrel-temp-%d" % os.getuid())
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir(mode=0o700)
    if trap == "open to others":
        place.mkdir()
        place.chmod(0o755)
    elif trap == "symbolic link":
        place.symlink_to(elsewhere)
    else:
        place.write_bytes(b"")
    environ = {"XDG_RUNTIME_DIR": str(tmp_path)}
    folder = loader.ensure_temp(environ, "linux")
    assert os.path.realpath(folder) not in (str(place), str(elsewhere))
    assert stat.S_IMODE(os.lstat(folder).st_mode) == 0o700


def test_loading_set_error_mode_0_so_failures_raise_with_their_text(library):
    assert os.environ.get("TEMP"), "loading gave TEMP a folder"
    with pytest.raises(vantrel_ge.VantrelError) as failure:
        library.call("ge_SetWorkspace", 99)
    assert failure.value.text == "Error:  called by ge_CheckWorkspaceID. \nError text:  Invalid WS ID "
    assert failure.value.operation == "ge_SetWorkspace"
