import os


def home():
    path = os.environ.get("ARGOS_STANDIN_HOME") or os.path.join(
        os.path.expanduser("~"), ".local", "share", "argos-standin"
    )
    os.makedirs(os.path.join(path, "installed"), exist_ok=True)
    return path


def log(entry):
    with open(os.path.join(home(), "calls.log"), "a", encoding="utf-8") as f:
        f.write(entry + "\n")


def installed_pairs():
    folder = os.path.join(home(), "installed")
    pairs = []
    for name in sorted(os.listdir(folder)):
        source, _, target = name.partition("_")
        pairs.append((source, target))
    return pairs


def index_pairs():
    text = os.environ.get("ARGOS_STANDIN_INDEX", "en-ja,ja-en,en-de")
    pairs = []
    for item in text.split(","):
        source, _, target = item.strip().partition("-")
        if source and target:
            pairs.append((source, target))
    return pairs


def switch_hits(name, text):
    needle = os.environ.get(name)
    return bool(needle) and needle in text
