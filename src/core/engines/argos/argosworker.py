"""Mirelund's Argos Translate worker: one process serves a whole run.

Requests arrive on standard input as JSON lines:
    {"id": 7, "text": "Hello.", "from": "en", "to": "ja"}
and results leave on standard output as JSON lines:
    {"id": 7, "translation": "..."}            or   {"id": 7, "error": "..."}
    {"event": "ready", "error": null}          once, after the package was imported
    {"event": "progress", "message": "..."}    while a missing language pair is installed

Source text is data: it is passed to the package as a string and never becomes program text.
The package is imported once and every language model is loaded once per process. The package
index is updated and a model downloaded only when the pair is not installed.
"""

import json
import os
import sys
import traceback


def open_protocol_channels():
    # Keep the real stdin/stdout for the protocol. Whatever the package prints goes to stderr
    # (shown to the user as log), and nothing in the package can read our requests.
    requests = os.fdopen(os.dup(0), "rb")
    results = os.fdopen(os.dup(1), "w", encoding="utf-8", newline="\n")
    os.dup2(2, 1)
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.close(null)
    sys.stdout = sys.stderr
    sys.stdin = open(os.devnull, encoding="utf-8")
    return requests, results


def describe(error):
    text = str(error).strip()
    name = type(error).__name__
    return f"{name}: {text}" if text else name


class PairUnavailable(Exception):
    pass


class Worker:
    def __init__(self, results):
        self.results = results
        self.package = None
        self.translate = None
        self.translations = {}  # (from, to) -> loaded translation
        self.unavailable = {}  # (from, to) -> reason, so a missing pair is looked up once
        self.index_updated = False

    def send(self, message):
        self.results.write(json.dumps(message, ensure_ascii=True) + "\n")
        self.results.flush()

    def progress(self, message):
        sys.stderr.write(message + "\n")
        sys.stderr.flush()
        self.send({"event": "progress", "message": message})

    def load_package(self):
        try:
            import argostranslate.package
            import argostranslate.translate
        except BaseException as error:  # a broken install may even raise SystemExit
            traceback.print_exc()
            return describe(error)
        self.package = argostranslate.package
        self.translate = argostranslate.translate
        return None

    def installed_translation(self, from_code, to_code):
        languages = self.translate.get_installed_languages()
        source = next((lang for lang in languages if lang.code == from_code), None)
        target = next((lang for lang in languages if lang.code == to_code), None)
        if source is None or target is None:
            return None
        return source.get_translation(target)

    def pair_installed(self, from_code, to_code):
        return any(
            getattr(p, "from_code", None) == from_code and getattr(p, "to_code", None) == to_code
            for p in self.package.get_installed_packages()
        )

    def install_pair(self, from_code, to_code):
        if not self.index_updated:
            self.progress("Updating the Argos Translate package index...")
            self.package.update_package_index()
            self.index_updated = True
        candidate = next(
            (
                p
                for p in self.package.get_available_packages()
                if p.from_code == from_code and p.to_code == to_code
            ),
            None,
        )
        if candidate is None:
            raise PairUnavailable(
                f"Argos Translate has no package for {from_code} -> {to_code}"
            )
        name = getattr(candidate, "from_name", from_code) + " -> "
        name += getattr(candidate, "to_name", to_code)
        version = getattr(candidate, "package_version", "")
        self.progress(
            f"Downloading Argos Translate package {name} ({from_code} -> {to_code})"
            + (f", version {version}" if version else "")
            + "..."
        )
        path = candidate.download()
        self.progress(f"Installing Argos Translate package {name}...")
        self.package.install_from_path(path)

    def translation_for(self, from_code, to_code):
        key = (from_code, to_code)
        if key in self.translations:
            return self.translations[key]
        if key in self.unavailable:
            raise PairUnavailable(self.unavailable[key])
        reason = None
        try:
            if not self.pair_installed(from_code, to_code):
                self.install_pair(from_code, to_code)
        except PairUnavailable as error:
            reason = str(error)
        except Exception as error:
            traceback.print_exc()
            reason = f"Could not install the package for {from_code} -> {to_code}: " + describe(
                error
            )
        # Without the direct package, the package may still translate through a pivot.
        translation = self.installed_translation(from_code, to_code)
        if translation is None:
            reason = reason or f"Argos Translate has no package for {from_code} -> {to_code}"
            self.unavailable[key] = reason
            raise PairUnavailable(reason)
        self.translations[key] = translation
        return translation

    def handle(self, request):
        request_id = request.get("id")
        text = request.get("text")
        from_code = request.get("from")
        to_code = request.get("to")
        if not isinstance(text, str) or not isinstance(from_code, str) or not isinstance(to_code, str):
            self.send({"id": request_id, "error": "Malformed request"})
            return
        try:
            result = self.translation_for(from_code, to_code).translate(text)
        except PairUnavailable as error:
            self.send({"id": request_id, "error": str(error)})
            return
        except Exception as error:
            traceback.print_exc()
            self.send({"id": request_id, "error": describe(error)})
            return
        self.send({"id": request_id, "translation": result if isinstance(result, str) else str(result)})


def main():
    requests, results = open_protocol_channels()
    worker = Worker(results)
    load_error = worker.load_package()
    worker.send({"event": "ready", "error": load_error})
    for raw in requests:
        if not raw.strip():
            continue
        try:
            request = json.loads(raw.decode("utf-8"))
            if not isinstance(request, dict):
                raise ValueError("not an object")
        except ValueError as error:
            worker.send({"id": None, "error": "Malformed request: " + describe(error)})
            continue
        if load_error is not None:
            worker.send({"id": request.get("id"), "error": load_error})
            continue
        worker.handle(request)


if __name__ == "__main__":
    main()
