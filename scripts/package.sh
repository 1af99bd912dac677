#!/usr/bin/env bash
# Builds the Debian packages zvconfig and trelvaned with `dpkg-buildpackage -b -us -uc`
# and leaves them in WORK_DIR/debs (default: build-deb/debs).
#   scripts/package.sh [WORK_DIR]
# The build runs in a copy of the tree (WORK_DIR/tree), so the source tree gets no build
# files; ccache, when installed, is used as in every other build.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$src/build-deb}" && cd "${1:-$src/build-deb}" && pwd)

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
tree=$work/tree/zvconfig-$version
rm -rf "$work/tree" "$work/debs"
mkdir -p "$tree" "$work/debs"

# The files git knows of and the new ones it does not ignore (uncommitted edits included);
# outside a git checkout, everything but the build folders.
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$tree"
else
  tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$tree"
fi

jobs=$(nproc 2>/dev/null || echo 2)
(cd "$tree" &&
  DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" nice dpkg-buildpackage -b -us -uc)
mv "$work"/tree/*.deb "$work/debs/"
find "$work/tree" -maxdepth 1 -type f \( -name '*.ddeb' -o -name '*.buildinfo' -o -name '*.changes' \) \
  -exec mv -t "$work/debs/" {} +
echo "Packages in $work/debs:"
ls -l "$work/debs"
