#!/bin/bash
# Builds the INI fuzz targets into BUILD_DIR and runs each for SECONDS (default 10) on a small
# seed corpus made in a temporary folder. Exits non-zero when the fuzzer finds a crash
# (its input is then saved in BUILD_DIR/fuzz/).
#   fuzz/run.sh BUILD_DIR [SECONDS]
set -eu
if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [SECONDS]" >&2
    exit 2
fi
build=$1
seconds=${2:-10}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

generator=""
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator="-G Ninja"
fi
# shellcheck disable=SC2086
cmake -S "$source_dir" -B "$build" $generator -DCMAKE_CXX_COMPILER=clang++ -DQLB_FUZZ=ON -DQLB_BUILD_QT=OFF
cmake --build "$build" --target ini_read_fuzz ini_fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/ini_fuzz_run.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/corpus"

# Seeds: section \; key \; value \; section2 \; key2 \; file contents, then a flags byte
# (1: UTF-16LE mark before the contents, 2: no file; of the six high bits exactly 4, 16 and
# 64: the value repeated past the read limit, exactly 8, 32 and 128: the file repeated). printf turns \\ into one backslash.
seed() { printf "$2" >"$work/corpus/$1"; }
seed crlf        's\\;k\\;v\\;s\\;j\\;[s]\r\nk=1\r\nj=2\r\n\000'
seed lf          't\\;k\\;x y\\;s\\;k\\;[s]\nk=1\n\n[t]\nq=2\n\000'
seed lonecr      's\\;new\\;"quoted"\\;s\\;k\\;[s]\rk=1\r\000'
seed noend       'S\\;K\\; v \\;s\\;k\\;; comment\r\n[s]\r\nk=1\000'
seed gbk         '\xc7\xf8\xbf\xe9\xd6\xb8\xc1\xee1\\;\xca\xfd\xbe\xdd1\\;FA 01\\;\xc7\xf8\xbf\xe91\xbb\xd8\xc2\xb7\\;\xbb\xd8\xc2\xb71\\;[\xc7\xf8\xbf\xe9\xd6\xb8\xc1\xee1]\r\n\xca\xfd\xbe\xdd1=\r\n[\xc7\xf8\xbf\xe91\xbb\xd8\xc2\xb7]\r\n\xbb\xd8\xc2\xb71=0\r\n\000'
seed trail5d     '\xb5]\\;\x81A\\;1\\;\\;k\\;[\xb5]]\r\n\x81a=2\r\nk=3\r\n\000'
seed dups        's\\;k\\;9\\;s\\;k\\;[s]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\n\000'
seed preamble    '\\;k\\;v\\;\\;x\\;x=1\r\n[]\r\nk=2\r\n\000'
seed utf16       's\\;k\\;v\\;s\\;k\\;[\000s\000]\000\r\000\n\000k\000=\0001\000\r\000\n\000\001'
seed newfile     'n\\;k\\;v\\;n\\;k\\;\002'
seed binary      '\xff\xfe\x80\\;\x00\\;\x81\\;\\;\\;\x00\x01\x02\xff\xfe\xfd\r\r\n\n\x81\n\x81\r\n[\x81]\r\n\000'
# A value past the 10239-byte cut, as written and in a file: short, repeated by the flags.
long_x=$(head -c 100 /dev/zero | tr '\0' x)
long_y=$(head -c 100 /dev/zero | tr '\0' y)
seed longvalue "\\\\;k\\\\;${long_x}\\\\;\\\\;k\\\\;k=${long_y}\\124"
seed longfile "\\\\;k\\\\;${long_x}\\\\;\\\\;k\\\\;k=${long_y}\\250"

# Inputs that once failed (a lead byte taking a line end, a file turned UTF-16 by a write).
regression() { printf '%s' "$2" | base64 -d >"$work/corpus/$1"; }
regression lead-lf    'c1w7a1w7XHM7dlw7alw7W3NdDQprPVVVpApqPTINCgA='
regression lead-cr    'c1w7a1w7uVw7c1w7a1w7W3NdDQpryMnJycnJycnJycmJyT/JycnJycnJycnJycnJycnJXDt4PTGNClurKAprAAAcO3g9Mo0KW10NCms9Mw0zDQoA'
regression bom-key    'XF7//jsAgDs7XP9cXP+BqFgA'
regression bom-new    'XP///v///8cLCxD/Jbv/////XTva/wICAgICAgICAgICAgICAgICAgICAgICAgICAg=='
regression bom-flags  'XDv//oC72HNcO2tcOzlcO3NcOwn/aw=='
# Batches that once differed from the same writes one by one (a key turning the file into
# UTF-16, a lead byte taking a replaced line's end, a last line without an end).
regression batch-bom  'XF7//jsAgDs7XP9cXv+B////////////c1wOACoAAAAAAAA7a1w7W3NdClg9MAoKW3RdCnE9MgqoWEA='
regression batch-lead 'c1w7a1whO7kKa8gBAAAAAAAAO2vJycnJAVxcO3rJycnJyXZcO1w7eFwxDXg9OwpbXTENCms9Mg0KAMmJyT/JycnJycnJyclcO3g9MY0KW6soCmsAAA=='
regression batch-last 'WGI7JiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmKSYmJiYmJiYmJiYmJiYmJiYmIiYm////////////////////////////JiYmJiYmJiYmJiYmJiZrXDt2XDtcO3hcO3g9////3TJcMgD/gTtc/4Go'

# Each target grows a corpus of its own from the same seeds.
for target in ini_read_fuzz ini_fuzz; do
    mkdir "$work/$target"
    cp "$work/corpus/"* "$work/$target/"
    echo "== $target"
    "$build/fuzz/$target" \
        -max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="$build/fuzz/$target-" "$work/$target"
done
