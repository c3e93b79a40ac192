#!/bin/bash
# Regenerates every picture under art/: the poster, the Download button pair,
# the Exit tab, the cursor and the icons.  Usage: bash tools/art/make_art.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

# Tools and fonts the drawing needs (Debian 12 package names).
need=()
[ -x /usr/bin/convert ] && [ -x /usr/bin/identify ] || need+=(imagemagick)
[ -f /usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf ] || need+=(fonts-crosextra-carlito)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ] || need+=(fonts-dejavu-core)
[ -x /usr/bin/python3 ] || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "run as root, or install these packages first: ${need[*]}" >&2
        exit 1
    fi
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi

export CONVERT=/usr/bin/convert PYTHONDONTWRITEBYTECODE=1
/usr/bin/python3 "$here/make_art.py" "$root"
/usr/bin/python3 "$here/check_art.py" "$root"

cd "$root/art"
ls -l form/* medium/Lumar/* program.ico
