#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds both Debian packages from a release build and checks them the way a user, a host
# author and a distribution meet them: contents and metadata, the desktop and AppStream files,
# the icons, the manual pages, the licence, hardened binaries, lintian, the extracted programs
# against r7sim, and the example host program built with pkg-config against the extracted kit.
# Usage: PackageTest.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
progdir=usr/lib/$multiarch/trailmill
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; if ! "$@"; then fail "$what"; fi; }

pids=()
cleanup() { local p; for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# ---- build -----------------------------------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
program_deb=$(ls "$work"/packages/trailmill_*.deb)
dev_deb=$(ls "$work"/packages/libr7-dev_*.deb)
# lintian is the slow part: it runs while the rest is checked. Every tag, the informational and
# pedantic ones too, is shown.
lintian -I --pedantic --tag-display-limit 0 "$program_deb" "$dev_deb" >"$work/lintian.txt" 2>&1 &
lintian_pid=$!
pids+=("$lintian_pid")

# ---- metadata and contents -------------------------------------------------------------------
field() { dpkg-deb --field "$1" "$2"; }
check "program package name" test "$(field "$program_deb" Package)" = trailmill
check "dev package name" test "$(field "$dev_deb" Package)" = libr7-dev
check "Qt and libserialport dependencies computed from the binaries" \
  grep -q 'libqt6widgets6.*libserialport0' <<<"$(field "$program_deb" Depends)"
version=$(field "$program_deb" Version)
check "dev package depends on the program's exact version" \
  grep -qF "trailmill (= $version)" <<<"$(field "$dev_deb" Depends)"

# What a user types: "apt install ./trailmill_*.deb". Simulated: nothing is installed here.
check "apt installs both packages with their dependencies" \
  grep -q '^Conf libr7-dev' <<<"$(apt-get install -s "$program_deb" "$dev_deb" 2>&1)"

contents() { dpkg-deb --contents "$1" | awk '{ print $6 }' | sed 's|^\./||'; }
contents "$program_deb" >"$work/program.contents"
contents "$dev_deb" >"$work/dev.contents"
for path in usr/bin/trailmill usr/bin/trailmill-cli "$progdir/trailmill" "$progdir/trailmill-cli" \
    "$progdir/libr7.so.1" usr/share/applications/trailmill.desktop \
    usr/share/metainfo/org.halvo.Trailmill.metainfo.xml \
    usr/share/icons/hicolor/48x48/apps/trailmill.png \
    usr/share/icons/hicolor/128x128/apps/trailmill.png \
    usr/share/icons/hicolor/256x256/apps/trailmill.png \
    usr/share/icons/hicolor/scalable/apps/trailmill.svg \
    usr/share/man/man1/trailmill.1.gz usr/share/man/man1/trailmill-cli.1.gz \
    usr/share/doc/trailmill/copyright; do
  check "trailmill holds $path" grep -qxF "$path" "$work/program.contents"
done
for path in usr/include/r7.h "$progdir/libr7.so" "usr/lib/$multiarch/pkgconfig/r7.pc" \
    usr/bin/r7sim usr/share/man/man1/r7sim.1.gz usr/share/doc/libr7-dev/examples/r7-list-logs.c \
    usr/share/doc/libr7-dev/copyright; do
  check "libr7-dev holds $path" grep -qxF "$path" "$work/dev.contents"
done
check "the libr7.so link is the host kit's alone" \
  test -z "$(grep -xF "$progdir/libr7.so" "$work/program.contents")"

root=$work/root
dpkg-deb -x "$program_deb" "$root"
dpkg-deb -x "$dev_deb" "$root"
# Control-flow protection is marked in a binary only when every object linked in has it; where
# the C library's start files lack it (Debian 12), no program can be marked and the check is left
# out. A one-line program built with the flag tells.
hardening=(hardening-check)
printf 'int main(void) { return 0; }\n' >"$work/cet.c"
cc -fcf-protection -o "$work/cet" "$work/cet.c" 2>/dev/null || true
if ! readelf -n "$work/cet" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
  hardening+=(--nocfprotection)
fi
for binary in "$root/$progdir/trailmill" "$root/$progdir/trailmill-cli" \
    "$root/$progdir/libr7.so.1" "$root/usr/bin/r7sim"; do
  check "$binary is stripped" grep -q ', stripped' <<<"$(file -L "$binary")"
  # Fortified libc calls, stack protector, read-only relocations bound at start, PIE.
  echo "--- hardening-check ${binary#"$root"/}"
  "${hardening[@]}" "$binary" || fail "hardening-check ${binary#"$root"/}"
done

# ---- licence: the machine-readable copyright in both packages --------------------------------
for package in trailmill libr7-dev; do
  check "$package carries the project's copyright file" \
    cmp -s "$here/../debian/copyright" "$root/usr/share/doc/$package/copyright"
done
check "the AppStream data names the licences" \
  grep -qF '<project_license>GPL-3.0-or-later AND LGPL-3.0-or-later</project_license>' \
  "$root/usr/share/metainfo/org.halvo.Trailmill.metainfo.xml"

# ---- desktop, AppStream, manual pages ----------------------------------------------------------
check "desktop-file-validate" desktop-file-validate "$root/usr/share/applications/trailmill.desktop"
svg=$root/usr/share/icons/hicolor/scalable/apps/trailmill.svg
check "the scalable icon is well-formed XML" xmllint --noout "$svg"
check "the scalable icon renders" rsvg-convert -w 48 -h 48 -o "$work/icon-48.png" "$svg"
check "the rendered icon is a 48x48 picture" \
  grep -q 'PNG image data, 48 x 48' <<<"$(file "$work/icon-48.png")"
check "appstreamcli validate" appstreamcli validate --no-net \
  "$root/usr/share/metainfo/org.halvo.Trailmill.metainfo.xml"
for page in trailmill trailmill-cli r7sim; do
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" \
    2>"$work/man-$page.err")
  check "man -l $page renders without warnings" test ! -s "$work/man-$page.err"
  check "man -l $page renders its NAME" grep -q "^NAME" <<<"$rendered"
done

# ---- the extracted programs against r7sim, from a folder of their own ----------------------------
"$root/usr/bin/r7sim" >"$work/r7sim.out" 2>&1 < <(sleep 600) &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/r7sim.out" ] && break; sleep 0.05; done
pty=$(head -1 "$work/r7sim.out")
check "r7sim serves a pseudo-terminal" test -c "$pty"

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
cd "$elsewhere"
cli=$root/usr/bin/trailmill-cli
check "trailmill-cli --version names the device library beside it" \
  grep -q "^libr7 $version" <<<"$("$cli" --version)"
settings=$("$cli" --help | sed -n 's/^Settings: *//p')
mkdir -p "$(dirname "$settings")"
printf '[Port Names]\nCOM200=%s\n' "$pty" >"$settings"
info=$("$cli" --port COM200 info) || fail "trailmill-cli info: status $?"
check "trailmill-cli info finds the simulated unit" grep -q '05180099' <<<"$info"
# The desktop program, on no screen, searches the ports and settles; then it is closed. A runtime
# folder of its own, so that no other running copy takes its start for a second one.
mkdir -m 700 "$work/runtime"
status=0
XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen timeout -s TERM 4 "$root/usr/bin/trailmill" \
  >"$work/trailmill.out" 2>&1 || status=$?
check "the program ran until it was closed" test "$status" -eq 124
check "nothing written in the current folder" test -z "$(ls -A "$elsewhere")"
cd "$work"

# ---- the example host program, built against the extracted host kit --------------------------
flags=$(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root/usr/lib/$multiarch/pkgconfig \
  pkg-config --cflags --libs r7)
host=$work/host
mkdir -p "$host"
cc -std=c99 -Wall -Wextra -Werror "$root/usr/share/doc/libr7-dev/examples/r7-list-logs.c" \
  $flags -o "$host/r7-list-logs" || fail "the example host program does not build"
printf '[Port Names]\nCOM200=%s\n' "$pty" >"$host/r7-list-logs.ini"
listing=$(LD_LIBRARY_PATH=$root/$progdir "$host/r7-list-logs" 200) ||
  fail "r7-list-logs: status $?"
check "the example lists the unit's six logs" \
  test "$(grep -c ' points ' <<<"$listing")" -eq 6
check "the example names the unit" grep -q '^Unit 05180099' <<<"$listing"
check "the example loads the extracted library" \
  grep -q "$root/$progdir/libr7.so.1" <<<"$(LD_LIBRARY_PATH=$root/$progdir ldd "$host/r7-list-logs")"

# ---- lintian ---------------------------------------------------------------------------------
wait "$lintian_pid" || true
echo "--- lintian"
cat "$work/lintian.txt"
check "lintian reports no error or warning" test -z "$(grep '^[EW]:' "$work/lintian.txt")"
check "lintian reports no hardening tag" test -z "$(grep ' hardening-' "$work/lintian.txt")"
check "lintian reports no copyright tag" test -z "$(grep -i 'copyright\|licen[cs]e' "$work/lintian.txt")"
ls -l "$program_deb" "$dev_deb"
[ "$failures" -eq 0 ]
