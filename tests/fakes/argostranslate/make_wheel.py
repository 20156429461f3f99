"""Builds the stand-in package as a wheel, so that a real pip can install it offline.

    python3 make_wheel.py OUTPUT_FOLDER

Only the standard library is used (no setuptools, no network).
"""

import base64
import hashlib
import os
import sys
import zipfile

NAME = "argostranslate"
VERSION = "1.0"
HERE = os.path.dirname(os.path.abspath(__file__))


def record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    dist_info = f"{NAME}-{VERSION}.dist-info"
    files = []
    package_dir = os.path.join(HERE, NAME)
    for name in sorted(os.listdir(package_dir)):
        if name.endswith(".py"):
            with open(os.path.join(package_dir, name), "rb") as f:
                files.append((f"{NAME}/{name}", f.read()))
    with open(os.path.join(HERE, "scripts", "argos-translate"), "rb") as f:
        files.append((f"{NAME}-{VERSION}.data/scripts/argos-translate", f.read()))
    files.append((f"{dist_info}/METADATA",
                  f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {VERSION}\n"
                  "Summary: Stand-in for tests\n".encode()))
    files.append((f"{dist_info}/WHEEL",
                  b"Wheel-Version: 1.0\nGenerator: mirelund-tests\nRoot-Is-Purelib: true\n"
                  b"Tag: py3-none-any\n"))
    records = [record_line(path, data) for path, data in files]
    records.append(f"{dist_info}/RECORD,,")
    files.append((f"{dist_info}/RECORD", ("\n".join(records) + "\n").encode()))

    wheel = os.path.join(out_dir, f"{NAME}-{VERSION}-py3-none-any.whl")
    with zipfile.ZipFile(wheel, "w", zipfile.ZIP_DEFLATED) as zf:
        for path, data in files:
            info = zipfile.ZipInfo(path, date_time=(2024, 1, 1, 0, 0, 0))
            info.external_attr = (0o100755 if "/scripts/" in path else 0o100644) << 16
            zf.writestr(info, data)
    print(wheel)


if __name__ == "__main__":
    main()
