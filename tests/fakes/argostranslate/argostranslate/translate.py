"""Translation side of the stand-in (see __init__)."""

import os
import sys
import time

from . import _state


class Translation:
    def __init__(self, from_code, to_code):
        self.from_code = from_code
        self.to_code = to_code
        # The real package prints while loading models; the caller must cope with it.
        print(f"stand-in: loading model {from_code}_{to_code}")
        _state.log(f"load {from_code}_{to_code}")

    def translate(self, text):
        if _state.switch_hits("ARGOS_STANDIN_CRASH", text):
            sys.stderr.write("stand-in: crashing on purpose\n")
            sys.stderr.flush()
            os._exit(3)
        if _state.switch_hits("ARGOS_STANDIN_HANG", text):
            while True:
                time.sleep(60)
        if _state.switch_hits("ARGOS_STANDIN_FAIL", text):
            raise RuntimeError(f"stand-in failure for {text!r}")
        result = f"[{self.to_code}] {text}"
        if _state.switch_hits("ARGOS_STANDIN_MULTILINE", text):
            return f"\n {result} \n\n{text}\n"
        return result


class Language:
    def __init__(self, code, name):
        self.code = code
        self.name = name

    def get_translation(self, to):
        if (self.code, to.code) in _state.installed_pairs():
            return Translation(self.code, to.code)
        return None

    def __repr__(self):
        return self.name


def get_installed_languages():
    codes = []
    for source, target in _state.installed_pairs():
        for code in (source, target):
            if code not in codes:
                codes.append(code)
    return [Language(code, code) for code in codes]


def translate(text, from_code, to_code):
    languages = {lang.code: lang for lang in get_installed_languages()}
    translation = None
    if from_code in languages and to_code in languages:
        translation = languages[from_code].get_translation(languages[to_code])
    if translation is None:
        raise AttributeError("'NoneType' object has no attribute 'translate'")
    return translation.translate(text)
