#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/spdx on a small tree of its own: which files are sources, the comment syntax and place
# of the line in each kind, the licence the last matching copyright paragraph gives, a line that
# names another licence (reported, never changed), and a GPL file compiled into, or included by,
# the LGPL device library.
# Usage: SpdxTest.sh PATH_TO_SPDX
set -euo pipefail
spdx=$(realpath "$1")
tree=$(mktemp -d)
trap 'rm -rf "$tree" "$tree.err" "$tree.list"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# ---- the fixture -------------------------------------------------------------------------------
mkdir -p "$tree"/{packaging/debian,app,src/lib/extra,tools,doc}
cat >"$tree/packaging/debian/copyright" <<'EOF'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Comment: the header paragraph names no files
 and goes on here.

Files: *
Copyright: 2026 Halvo
License: GPL-3.0-or-later

Files: src/lib/*
       tools/gen.py
Copyright: 2026 Halvo
License: LGPL-3.0-or-later

Files: src/lib/extra/*
Copyright: 2026 Halvo
License: GPL-3.0-or-later

Files: app/mixed.h
Copyright: 2026 Halvo
License:   MIT OR Apache-2.0  

License: GPL-3.0-or-later
 Text.

License: LGPL-3.0-or-later
 Text.
EOF
printf 'int main() { return 0; }\n' >"$tree/app/main.cpp"
printf '#pragma once\n' >"$tree/src/lib/a.h"
printf '#include "lib/a.h"\n' >"$tree/src/lib/a.cpp"
printf '#pragma once\n' >"$tree/src/lib/extra/b.h"
printf '{\n  global: f;\n  local: *;\n};\n' >"$tree/src/lib/exports.map"
printf 'add_library(a a.cpp)\n' >"$tree/src/lib/CMakeLists.txt"
printf '#!/usr/bin/env bash\necho run\n' >"$tree/tools/run"
chmod 755 "$tree/tools/run"
printf '#!/usr/bin/env python3\nprint(1)\n' >"$tree/tools/gen.py"
printf '.TH TOOL 1\n' >"$tree/doc/tool.1"
printf '#!/usr/bin/env bash\n# SPDX-License-Identifier: MIT\n' >"$tree/tools/wrong.sh"
printf 'notes\n' >"$tree/notes.txt"
printf '{}\n' >"$tree/doc/data.json"
: >"$tree/app/empty.h"
printf '#pragma once\n' >"$tree/app/mixed.h"

snapshot() { (cd "$tree" && find . -type f -exec md5sum {} + | sort); }
run() { # run EXPECTED_STATUS ARGS...: the status and standard error of scripts/spdx
  local expected=$1 status=0
  shift
  "$spdx" "$@" "$tree" >/dev/null 2>"$tree.err" || status=$?
  [ "$status" -eq "$expected" ] || fail "spdx $*: status $status, not $expected: $(cat "$tree.err")"
}
reported() { grep -q "^$1:" "$tree.err"; }

# ---- check: every source without its line is named, nothing is changed ----------------------
before=$(snapshot)
run 1 --check
[ "$(snapshot)" = "$before" ] || fail "--check changed the tree"
for path in app/main.cpp app/empty.h src/lib/a.h src/lib/a.cpp src/lib/extra/b.h src/lib/exports.map \
    src/lib/CMakeLists.txt tools/run tools/gen.py doc/tool.1 tools/wrong.sh; do
  reported "$path" || fail "--check does not name $path"
done
for path in notes.txt doc/data.json packaging/debian/copyright; do
  reported "$path" && fail "--check takes $path for a source"
done

# ---- add: the line in each kind's syntax and place -------------------------------------------
run 1
# path | line number | the line
while IFS='|' read -r path number line; do
  got=$(sed -n "${number}p" "$tree/$path")
  [ "$got" = "$line" ] || fail "$path line $number: \"$got\", not \"$line\""
done <<'EOF'
app/main.cpp|1|// SPDX-License-Identifier: GPL-3.0-or-later
app/main.cpp|2|int main() { return 0; }
app/empty.h|1|// SPDX-License-Identifier: GPL-3.0-or-later
app/mixed.h|1|// SPDX-License-Identifier: MIT OR Apache-2.0
src/lib/a.h|1|// SPDX-License-Identifier: LGPL-3.0-or-later
src/lib/a.cpp|2|#include "lib/a.h"
src/lib/extra/b.h|1|// SPDX-License-Identifier: GPL-3.0-or-later
src/lib/exports.map|1|/* SPDX-License-Identifier: LGPL-3.0-or-later */
src/lib/CMakeLists.txt|1|# SPDX-License-Identifier: LGPL-3.0-or-later
tools/run|1|#!/usr/bin/env bash
tools/run|2|# SPDX-License-Identifier: GPL-3.0-or-later
tools/run|3|echo run
tools/gen.py|2|# SPDX-License-Identifier: LGPL-3.0-or-later
doc/tool.1|1|.\" SPDX-License-Identifier: GPL-3.0-or-later
doc/tool.1|2|.TH TOOL 1
tools/wrong.sh|2|# SPDX-License-Identifier: MIT
EOF
[ -x "$tree/tools/run" ] || fail "tools/run lost its execute bit"
[ "$(cat "$tree/notes.txt")" = notes ] || fail "notes.txt was changed"
reported tools/wrong.sh || fail "a line naming another licence is not reported"

# ---- a second run changes nothing; with the wrong line put right, the check passes ------------
after=$(snapshot)
run 1
[ "$(snapshot)" = "$after" ] || fail "a second run changed the tree"
sed -i 's/MIT/GPL-3.0-or-later/' "$tree/tools/wrong.sh"
run 0 --check

# ---- the device library: what it is built from and what that includes ------------------------
# list | expected status | file that must be named
while IFS='|' read -r list expected named; do
  tr ' ' '\n' <<<"$list" | sed "s|^|$tree/|" >"$tree.list"
  run "$expected" --check --library-sources "$tree.list"
  [ -z "$named" ] || reported "$named" || fail "library of $list: $named not named"
done <<'EOF'
src/lib/a.cpp|0|
src/lib/a.cpp app/main.cpp|1|app/main.cpp
src/lib/a.cpp src/lib/gone.cpp|1|src/lib/gone.cpp
EOF
# Through "..", and back to itself: followed once, then named.
printf '#include "../lib/extra/b.h"\n#include "extra/../a.cpp"\n' >>"$tree/src/lib/a.cpp"
run 1 --check --library-sources <(echo "$tree/src/lib/a.cpp")
reported src/lib/extra/b.h || fail "a GPL header included by the library is not named"
: >"$tree.list"
run 1 --check --library-sources "$tree.list"

[ "$failures" -eq 0 ] && echo "spdx: all cases passed"
[ "$failures" -eq 0 ]
