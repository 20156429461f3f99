"""Package index and installation of the stand-in (see __init__)."""

import os

from . import _state

_NAMES = {"en": "English", "ja": "Japanese", "de": "German", "fr": "French", "es": "Spanish"}


class Package:
    def __init__(self, from_code, to_code):
        self.from_code = from_code
        self.to_code = to_code
        self.from_name = _NAMES.get(from_code, from_code)
        self.to_name = _NAMES.get(to_code, to_code)
        self.package_version = "1.0"

    def __repr__(self):
        return f"{self.from_name} -> {self.to_name}"


class AvailablePackage(Package):
    def download(self):
        _state.log(f"download {self.from_code}_{self.to_code}")
        folder = os.path.join(_state.home(), "downloads")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"translate-{self.from_code}_{self.to_code}.argosmodel")
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"{self.from_code} {self.to_code}\n")
        return path


def update_package_index():
    _state.log("update_package_index")
    with open(os.path.join(_state.home(), "index"), "w", encoding="utf-8") as f:
        f.write("updated\n")


def get_available_packages():
    # Like the real package: nothing is known before the index was fetched once.
    if not os.path.exists(os.path.join(_state.home(), "index")):
        return []
    return [AvailablePackage(s, t) for s, t in _state.index_pairs()]


def get_installed_packages():
    return [Package(s, t) for s, t in _state.installed_pairs()]


def install_from_path(path):
    with open(path, encoding="utf-8") as f:
        source, target = f.read().split()
    _state.log(f"install {source}_{target}")
    open(os.path.join(_state.home(), "installed", f"{source}_{target}"), "w").close()
