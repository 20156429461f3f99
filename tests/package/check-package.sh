#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it into a throw-away root (nothing is
# installed on this machine) and checks it as a user would meet it: its control fields and
# files, lintian, the desktop and AppStream files, the man pages, the bash completion, and
# the unpacked programs finding their own files (an Apertium and an Argos translation).
#   check-package.sh BUILD-DIR SOURCE-TESTS-DIR
# Exit 77 (a skip) when the Debian tools it needs are missing.
set -uo pipefail

build="$1"
tests="$2"
skip() { echo "SKIP: $*"; exit 77; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null ||
        skip "$tool is missing (scripts/setup-deps --test installs it)"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# --- the package --------------------------------------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack did not build the package"
    exit 1
fi
shopt -s nullglob
debs=("$work"/out/mirelund_*.deb)
shopt -u nullglob
((${#debs[@]} == 1)) || { echo "FAIL: expected one mirelund_*.deb, got: ${debs[*]}"; exit 1; }
deb="${debs[0]}"
version="$(dpkg-deb -f "$deb" Version)"
arch="$(dpkg-deb -f "$deb" Architecture)"
[[ "$(basename "$deb")" == "mirelund_${version}_${arch}.deb" ]] &&
    pass "package name $(basename "$deb")" || fail "package name $(basename "$deb")"
[[ "$arch" == "$(dpkg --print-architecture)" ]] || fail "architecture $arch"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == mirelund ]] || fail "Package: $(field Package)"
[[ -n "$(field Maintainer)" && -n "$(field Section)" ]] || fail "no Maintainer or Section"
# The computed dependencies name the libraries the programs link.
for lib in libqt6core6 libqt6widgets6 libqt6network6 libqt6keychain1 libzip4 libc6 libqt6svg6; do
    [[ ", $(field Depends)" == *", $lib "* || ", $(field Depends)," == *", $lib,"* ]] ||
        fail "Depends lacks $lib: $(field Depends)"
done
for rec in apertium apertium-eng-spa python3-venv libreoffice-writer-nogui libreoffice-calc-nogui \
    qt6-translations-l10n; do
    [[ ", $(field Recommends)," == *", $rec,"* ]] || fail "Recommends lacks $rec"
done
# An extended description: at least one line after the summary.
(($(field Description | wc -l) > 2)) || fail "the description has no extended part"

# --- its files ------------------------------------------------------------------------------------
root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
expected=(
    usr/bin/mirelund
    usr/bin/mirelund-cli
    usr/share/mirelund/argosworker.py
    usr/share/mirelund/Languages/LanguageCodes.csv
    usr/share/mirelund/Languages/German.lang.txt
    usr/share/applications/com.telvaro.Mirelund.desktop
    usr/share/metainfo/com.telvaro.Mirelund.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/com.telvaro.Mirelund.svg
    usr/share/man/man1/mirelund.1.gz
    usr/share/man/man1/mirelund-cli.1.gz
    usr/share/bash-completion/completions/mirelund-cli
    usr/share/doc/mirelund/copyright
    usr/share/doc/mirelund/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/com.telvaro.Mirelund.png")
done
for f in "${expected[@]}"; do
    [[ -f "$root/$f" ]] || fail "missing /$f"
done
for f in usr/bin/mirelund usr/bin/mirelund-cli; do
    [[ -x "$root/$f" ]] || fail "/$f is not executable"
done
# Nothing outside /usr, no build-tree leftovers.
outside="$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)"
[[ -z "$outside" ]] || fail "files outside /usr: $outside"
[[ -z "$(cd "$root" && find . -name '*.a' -o -name 'tst_*' -o -name 'bench_*' -o -name 'chk.tmp')" ]] ||
    fail "build-tree files in the package"
# Each PNG is drawn at its folder's size.
for size in 16 48 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/com.telvaro.Mirelund.png"
    [[ -f "$png" ]] || continue
    dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
    [[ "$dims" == "${size}x${size}" ]] || fail "$size px icon is $dims"
done
pass "files in place"

# --- lintian --------------------------------------------------------------------------------------
# Lintian's exit status says whether it found errors (or could not run at all); the other
# tags are shown for whoever reads the log.
if lintian --info --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    pass "lintian: no errors"
else
    cat "$work/lintian.log"
    fail "lintian reports errors or did not run"
fi

# --- desktop entry and AppStream -------------------------------------------------------------------
desktop="$root/usr/share/applications/com.telvaro.Mirelund.desktop"
grep -q '^Exec=mirelund %F$' "$desktop" || fail "the desktop entry does not pass files: $(grep ^Exec= "$desktop")"
mimes="$(sed -n 's/^MimeType=//p' "$desktop")"
for mime in text/plain text/csv \
    application/vnd.openxmlformats-officedocument.wordprocessingml.document \
    application/vnd.openxmlformats-officedocument.spreadsheetml.sheet \
    application/msword application/vnd.ms-excel \
    application/vnd.oasis.opendocument.text application/vnd.oasis.opendocument.spreadsheet; do
    [[ ";$mimes" == *";$mime;"* ]] || fail "MimeType lacks $mime"
done
# The menu shows the installed icon, and AppStream points at this entry.
icon="$(sed -n 's/^Icon=//p' "$desktop")"
[[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ]] ||
    fail "the desktop entry's icon \"$icon\" is not installed"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" \
    "$root/usr/share/metainfo/com.telvaro.Mirelund.metainfo.xml" ||
    fail "the metainfo does not launch $(basename "$desktop")"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" && pass "desktop-file-validate" || fail "desktop-file-validate"
else
    echo "note: desktop-file-validate missing, the desktop entry's syntax is not checked"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/com.telvaro.Mirelund.metainfo.xml" &&
        pass "appstreamcli validate" || fail "appstreamcli validate"
else
    fail "appstreamcli is missing (scripts/setup-deps --test installs it)"
fi
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/com.telvaro.Mirelund.metainfo.xml" ||
    fail "the metainfo has no release $version"

# --- man pages and changelog ---------------------------------------------------------------------------
for page in mirelund mirelund-cli; do
    gz="$root/usr/share/man/man1/$page.1.gz"
    [[ -f "$gz" ]] || continue
    gzip -t "$gz" || fail "$page.1.gz is not gzip"
    # Rendered without complaint, with its sections and no placeholder left over.
    if command -v man >/dev/null; then
        text="$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$gz" 2>"$work/man.err")"
        [[ -s "$work/man.err" ]] && fail "$page(1) warnings: $(cat "$work/man.err")"
        for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES; do
            grep -q "^$section" <<<"$text" || fail "$page(1) has no $section"
        done
        [[ "$page" == mirelund-cli ]] && ! grep -q "^EXIT STATUS" <<<"$text" &&
            fail "$page(1) has no EXIT STATUS"
    fi
    zcat "$gz" | grep -q '@VERSION@' && fail "$page(1) still says @VERSION@"
    zcat "$gz" | grep -q "Mirelund $version" || fail "$page(1) does not name version $version"
done
zcat "$root/usr/share/doc/mirelund/changelog.gz" | head -1 | grep -q "^mirelund ($version)" ||
    fail "the changelog does not start with version $version"

# --- the unpacked programs ------------------------------------------------------------------------
# A home of its own, so nothing of this user's settings or keyring is read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" MIRELUND_KEYRING=off
unset MIRELUND_DATA_DIR
mkdir -p "$HOME"
cli="$root/usr/bin/mirelund-cli"
got="$("$cli" --version)"
[[ "$got" == "mirelund-cli $version" ]] && pass "--version: $got" ||
    fail "--version printed \"$got\", not \"mirelund-cli $version\""

skipped=""
if command -v apertium >/dev/null && "$cli" --list-languages apertium | grep -q '^Spanish \['; then
    got="$(cd / && printf 'Good morning\nThe house is big\n' |
        "$cli" -i - -o - -e apertium -f English -t Spanish 2>"$work/apertium.err")"
    rc=$?
    if [[ $rc -eq 0 && "$got" == $'Buenos días\nLa casa es grande' ]]; then
        pass "Apertium translation from the unpacked tree"
    else
        cat "$work/apertium.err"
        fail "Apertium translation (exit $rc): $got"
    fi
else
    skipped+=" Apertium with the English-Spanish pair is not installed;"
fi

# The Argos worker comes from /usr/share/mirelund: the unpacked copy is marked, and a run
# through the stand-in argostranslate package must leave the mark.
if command -v python3 >/dev/null && python3 -m venv --without-pip "$work/venv" >/dev/null 2>&1; then
    site="$(echo "$work"/venv/lib/python3*/site-packages)"
    cp -r "$tests/fakes/argostranslate/argostranslate" "$site/"
    sed "1s|^#!python|#!$work/venv/bin/python3|" "$tests/fakes/argostranslate/scripts/argos-translate" \
        >"$work/venv/bin/argos-translate"
    printf '#!/bin/sh\nexit 1\n' >"$work/venv/bin/pip3" # the engine wants to see one
    chmod +x "$work/venv/bin/argos-translate" "$work/venv/bin/pip3"
    export ARGOS_STANDIN_HOME="$work/argos"
    mkdir -p "$ARGOS_STANDIN_HOME/installed"
    : >"$ARGOS_STANDIN_HOME/installed/en_ja"
    worker="$root/usr/share/mirelund/argosworker.py"
    { echo 'import os; open(os.environ["MIRELUND_WORKER_MARK"], "w").close()'; cat "$worker"; } \
        >"$work/worker.py" && cp "$work/worker.py" "$worker"
    export MIRELUND_WORKER_MARK="$work/worker-ran"
    mkdir -p "$XDG_CONFIG_HOME/TELVARO/Mirelund"
    printf '[Settings]\r\nPythonDirectory=%s\r\n' "$work/venv/bin" \
        >"$XDG_CONFIG_HOME/TELVARO/Mirelund/settings.ini"
    got="$(printf 'Hello\n' | "$cli" -i - -o - -e argos -f English -t Japanese 2>"$work/argos.err")"
    rc=$?
    if [[ $rc -eq 0 && -n "$got" && -f "$MIRELUND_WORKER_MARK" ]]; then
        pass "Argos translation through /usr/share/mirelund/argosworker.py"
    else
        cat "$work/argos.err"
        fail "Argos run (exit $rc, output \"$got\", installed worker ran: $([[ -f "$MIRELUND_WORKER_MARK" ]] && echo yes || echo no))"
    fi
else
    skipped+=" python3 with venv is missing, the Argos worker's place is not checked;"
fi

# An installed program keeps its settings in the user's folder, never beside itself.
leftovers="$(ls -A "$root/usr/bin" | grep -v -x -e mirelund -e mirelund-cli)"
[[ -z "$leftovers" ]] || fail "the programs wrote into /usr/bin: $leftovers"

# --- bash completion ------------------------------------------------------------------------------
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
    completions="$(PATH="$root/usr/bin:$PATH" bash "$tests/package/complete.sh" \
        "$root/usr/share/bash-completion/completions/mirelund-cli" 2>&1)"
    expected_completions="$(cat "$tests/package/complete.expected")"
    if [[ "$completions" == "$expected_completions" ]]; then
        pass "bash completion"
    else
        fail "bash completion differs:"
        diff <(echo "$expected_completions") <(echo "$completions")
    fi
else
    skipped+=" bash-completion is not installed, completion is not checked;"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
if [[ -n "$skipped" ]]; then
    skip "$skipped"
fi
echo "all package checks passed"
