#!/usr/bin/env bash
# Cuts one asset at a time to half its size in a copy of the assembled assets folder, then runs
# what a new player would: `assets check` on the copy, then the game from the boot scene (150
# frames, past its switch to the main scene) and from the main scene (60 frames), headless with a
# screenshot. Prints one line per file: whether the check named it, the exit codes, and any crash
# (a signal). Screenshots go to OUT/<file>.boot.png and .main.png.
# Usage: scripts/cut-assets.sh [BUILD_DIR] [OUT_DIR] [FILE...]  (files relative to assets/)
set -uo pipefail
build=${1:-build/release}
out=${2:-/tmp/tollbrook-cut-assets-$$}
shift 2 2>/dev/null || shift $#
files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
  # One of every kind the game reads.
  files=(fonts/DejaVuSans.ttf fonts/DejaVuSans-Bold.ttf audio/sounds.json audio/sfx/chop.json
         audio/music/loop.json shaders/Lit.vert shaders/Lit.frag shaders/Lit.json materials/Stone.json
         meshes/kit/Arm.json sprites/ArrowDown.json templates/kit/Rock.json templates/characters/kit/Humanoid.json
         levels/Level_0.json scenes/main.json scenes/boot.json scenes/index.json config/game_manager.json
         config/layers.json config/navigation.json config/sdk.json animation/clips/walk.json
         animation/controllers/character.json ui/windows/MessageBox.json ui/windows/BlackBackground.json
         ui/windows/HUD.json ui/templates/Button.json)
fi
tool=$(realpath "$build/tollbrook")
assets=$(realpath "$build/assets")
mkdir -p "$out"
copy="$out/assets"
printf '%-42s %-7s %-5s %-5s %s\n' file named boot main notes
for f in "${files[@]}"; do
  [[ -f "$assets/$f" ]] || { printf '%-42s missing from the assets folder\n' "$f"; continue; }
  rm -rf "$copy"; cp -r "$assets" "$copy"
  size=$(stat -c %s "$copy/$f"); truncate -s $((size / 2)) "$copy/$f"
  name=${f//\//_}
  check=$("$tool" assets check "$copy" 2>&1); checkCode=$?
  named=no; grep -qF "$f" <<<"$check" && named=yes
  [[ $checkCode -eq 0 ]] && named="valid!"
  notes=""
  codes=()
  for run in boot main; do
    # The boot scene switches to the main one after a second: 150 frames see that switch.
    args=(run --ads instant --data-dir "$out/data-$run" --screenshot "$out/$name.$run.png")
    [[ $run == boot ]] && args+=(--frames 150) || args+=(--frames 60 --scene 1)
    rm -rf "$out/data-$run"
    TOLLBROOK_ASSETS_DIR="$copy" "$tool" "${args[@]}" >"$out/$name.$run.log" 2>&1; code=$?
    codes+=("$code")
    (( code > 128 )) && notes+="$run crashed (signal $((code - 128))); "
  done
  printf '%-42s %-7s %-5s %-5s %s\n' "$f" "$named" "${codes[0]}" "${codes[1]}" "$notes"
done
rm -rf "$copy"
