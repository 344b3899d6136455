#!/usr/bin/env bash
# Reads the built LV2 bundle with Debian's lilv-utils, a reader independent of JUCE:
# lv2ls must find the plug-in's URI, and lv2info must list it with its name, a maintainer
# e-mail address and two audio inputs and two audio outputs.
#
#   scripts/inspect-lv2.sh <path to "Tavrine Orv Reverb.lv2"> <plug-in URI>
set -euo pipefail

bundle=${1:?usage: inspect-lv2.sh <bundle folder> <plug-in URI>}
uri=${2:?usage: inspect-lv2.sh <bundle folder> <plug-in URI>}
name="Tavrine Orv Reverb"

fail() { echo "inspect-lv2: $*" >&2; exit 1; }

[ -f "$bundle/manifest.ttl" ] || fail "no manifest.ttl in $bundle"
grep -qF "<$uri>" "$bundle/manifest.ttl" || fail "manifest.ttl does not name <$uri>"

# Only the folder holding our bundle: an installed copy elsewhere must not answer for it.
LV2_PATH=$(cd "$bundle/.." && pwd)
export LV2_PATH

lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri (it lists: $(lv2ls | tr '\n' ' '))"

info=$(lv2info "$uri") || fail "lv2info cannot read $uri"
grep -qE "^[[:space:]]*Name:[[:space:]]+$name\$" <<<"$info" || fail "lv2info does not show the name \"$name\""

# Hosts show the maintainer's address; without a mailto: IRI they show a path into the bundle.
email=$(sed -n 's/^[[:space:]]*Author Email:[[:space:]]*//p' <<<"$info")
[[ "$email" == mailto:*@* ]] || fail "lv2info shows the author e-mail \"$email\", not a mailto: address"

# Count the ports whose type lines name both Audio and Input (or Output).
read -r audioInputs audioOutputs < <(awk '
    function flush() { if (audio && input) ins++; if (audio && output) outs++; audio = input = output = 0 }
    /^[[:space:]]*Port [0-9]+:/ { flush(); inPort = 1; next }
    inPort && /lv2core#AudioPort/  { audio = 1 }
    inPort && /lv2core#InputPort/  { input = 1 }
    inPort && /lv2core#OutputPort/ { output = 1 }
    END { flush(); print ins + 0, outs + 0 }' <<<"$info")

[ "$audioInputs" -eq 2 ] || fail "expected 2 audio inputs, lv2info shows $audioInputs"
[ "$audioOutputs" -eq 2 ] || fail "expected 2 audio outputs, lv2info shows $audioOutputs"

echo "inspect-lv2: $uri \"$name\", $email, $audioInputs audio inputs, $audioOutputs audio outputs"
