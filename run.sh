#!/bin/sh
# Installs what is missing, builds Tavrick (Release) and starts it from the data folder.
#   TAVRICK_DATA  data folder (default ./data): results, assignments and exports live there.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps"

build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTAVRICK_BUILD_TESTS=OFF -DTAVRICK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tavrick tavrick-settings

data="${TAVRICK_DATA:-$top/data}"
mkdir -p "$data"

# The settings live next to the program. The first start runs the demo decoder, so the program
# works with no hardware; the operator switches it off on the Setup page.
store="$build/app/tavrick.QSX"
if [ ! -s "$store" ]; then
  "$build/tools/tavrick-settings/tavrick-settings" "$store" setnum Miscl DemoMode 1
fi

cd "$data"
exec "$build/app/tavrick"
