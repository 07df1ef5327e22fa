#!/usr/bin/env bash
# Builds the fixture generator with Debian's Mono (mono-mcs, mono-runtime) into OUTDIR (default
# /tmp/savegen). The record classes form their own assembly, Tollbrook.Records 1.0.0.0, as in the game.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-/tmp/savegen}"
mkdir -p "$out"
mcs -nologo -target:library -out:"$out/Tollbrook.Records.dll" "$here/Records.cs"
mcs -nologo -target:exe -out:"$out/SaveGen.exe" -r:"$out/Tollbrook.Records.dll" "$here/SaveGen.cs"
echo "$out/SaveGen.exe"
