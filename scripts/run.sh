#!/usr/bin/env bash
# Installs what Tovrin needs, builds it and starts it with the given arguments (for example -demo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "$root/build/tovrin" "$@"
