#!/usr/bin/env bash
# Makes the sample game's sounds from generated tones (needs sox with Ogg
# Vorbis): a four-second looping music track, plucked arpeggios over a soft
# chord, and a short click for buttons. The results are committed in
# game/res/Assets/Audio; run this only to change them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/game/res/Assets/Audio"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

i=0
for note in C4 E4 G4 C5 A3 C4 E4 A4 F3 A3 C4 F4 G3 B3 D4 G4; do
  i=$((i + 1))
  sox -n -r 48000 -c 1 -b 16 "$tmp/note$(printf %02d $i).wav" synth 0.25 pluck "$note" vol 0.5 fade 0 0.25 0.05
done
sox "$tmp"/note*.wav "$tmp/melody.wav"
sox -n -r 48000 -c 1 -b 16 "$tmp/pad.wav" synth 4 sine C3 sine E3 vol 0.12
sox -m "$tmp/melody.wav" "$tmp/pad.wav" -c 2 "$tmp/theme.wav"
sox "$tmp/theme.wav" -C 2 "$out/Theme.ogg"
sox -n -r 48000 -c 1 "$out/Click.ogg" synth 0.08 sine 1500 vol 0.6 fade q 0.002 0.08 0.07
echo "made $out/Theme.ogg and $out/Click.ogg"
