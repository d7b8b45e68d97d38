#!/usr/bin/env bash
# The library as its users get it. First, its archive defines no global name
# but its own. Then the consumer project is built and run four ways:
# find_package of the installed tree, pkg-config, add_subdirectory of the
# source tree, and find_package and pkg-config again from the Debian package
# (cpack) unpacked into a scratch folder. The CMake builds copy the assets
# beside the binary (batch2d_copy_assets) and run from there; the pkg-config
# builds have them copied by hand.
#
#   run.sh BUILD_DIR SOURCE_DIR      NM=PROGRAM names the nm to read symbols with
set -euo pipefail
build_dir="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
jobs="${BATCH2D_JOBS:-$(nproc)}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build_dir/CMakeCache.txt" >&2; exit 1; }

echo "== the archive's names"
# Every name libbatch2d.a defines for the linker is the library's own, so a
# program that compiles stb_image, stb_image_write or anything else itself
# links beside it. Weak definitions (inline functions, template instances)
# merge with a program's own and are left out. A new name of the library's
# that fits none of these patterns is added here.
own_names=(
  # the image decoder's C interface, the file utilities (slibs.h)
  'batch2d_*' 'sl_*'
  # the modules' names, by their noun
  'batch_*' 'batches' 'camera_*' 'circle_*' 'clip_*' 'effect_*' 'font_*' 'pixel_store_*'
  'quad_*' 'renderer_*' 'shader_*' 'make_texture_storage' 'max_texture_size' 'atlas_*' 'decode_*'
  'fallback_image_texels' 'text_*' 'texture_*'
  # the calls, by their verb
  'begin_*' 'box_*' 'compile_*' 'create_*' 'draw_*' 'enable_*' 'encode_*' 'end_*' 'flush'
  'flush_*' 'init_*' 'load_*' 'measure_*' 'pop_*' 'present_*' 'process_*' 'push_*'
  'rasterise_*' 'read_*' 'record_*' 'reload_*' 'save_*' 'set_*' 'setup_*' 'update_*' 'upload_*'
  'use_*'
  # and the rest
  'bound_render_target' 'current_*' 'fatal' 'framebuffer_size_callback' 'gl_initialized'
  'hold_window_viewport' 'log_line' 'max_textures' 'message_callback' 'screen_to_world'
  'window_*' 'world_rect_to_screen' 'world_to_screen'
)
# "NAME (OBJECT)" for every strong global definition, C++ names demangled
# without their parameters.
defined=$("${NM:-nm}" -g --defined-only -C "$build_dir/libbatch2d.a" | awk '
  /:$/ { object = substr($0, 1, length($0) - 1); next }
  NF >= 3 && $2 !~ /^[WVwvu]$/ {
    name = $0; sub(/^[^ ]+ [^ ]+ /, "", name); sub(/\(.*/, "", name)
    print name " (" object ")"
  }')
# The listing must be the one read here, or no name could ever fail.
if ! grep -q '^create_window (' <<<"$defined"; then
  echo "the archive's names: no create_window among those read from $build_dir/libbatch2d.a:" >&2
  echo "$defined" >&2
  exit 1
fi
foreign=()
while read -r name object; do
  own=0
  for pattern in "${own_names[@]}"; do
    # shellcheck disable=SC2053 # the pattern is a glob
    if [[ "$name" == $pattern ]]; then own=1 && break; fi
  done
  [ "$own" -eq 1 ] || foreign+=("$name $object")
done <<<"$defined"
if [ ${#foreign[@]} -gt 0 ]; then
  echo "libbatch2d.a defines ${#foreign[@]} global names that are not its own:" >&2
  printf '  %s\n' "${foreign[@]}" >&2
  echo "(compile third-party code with its names static; a name of the library's own" \
    "goes in own_names in $0)" >&2
  exit 1
fi

# Builds the consumer project against an installed tree (PREFIX) with
# find_package and with pkg-config, and runs both.
use_installed() {
  local prefix="$1" name="$2"
  echo "== find_package ($name)"
  cmake -S "$here" -B "$tmp/$name-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$tmp/$name-cmake" >/dev/null
  # The copy beside the binary is the installed assets, file for file.
  diff -r "$prefix/share/batch2d/assets" "$tmp/$name-cmake/assets"
  (cd "$tmp/$name-cmake" && ./app)

  echo "== pkg-config ($name)"
  local run="$tmp/$name-pc"
  mkdir -p "$run/assets"
  cp "$prefix/share/batch2d/assets/"* "$run/assets/"
  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  [ "$(pkg-config --modversion batch2d)" = "$version" ] ||
    { echo "$name: batch2d.pc gives version $(pkg-config --modversion batch2d), not $version" >&2; exit 1; }
  # shellcheck disable=SC2046 # pkg-config's words are separate arguments
  g++ -std=c++20 "$here/main.cpp" -o "$run/app" $(pkg-config --cflags --libs batch2d)
  (cd "$run" && ./app)
  unset PKG_CONFIG_PATH
  # The licence goes with the library.
  cmp "$source_dir/LICENSE" "$prefix/share/doc/batch2d/LICENSE"
}

cmake --install "$build_dir" --prefix "$tmp/prefix" >/dev/null
use_installed "$tmp/prefix" install

echo "== Debian package"
# Written into the scratch folder, not the build folder. cpack first brings
# the build folder up to date (its preinstall step): nothing to do after a
# build.
(cd "$build_dir" && cpack -G DEB -B "$tmp/package" >/dev/null)
deb="$tmp/package/libbatch2d-dev_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "cpack made no $deb:" >&2; ls "$tmp/package" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  { echo "the package's version is $(dpkg-deb -f "$deb" Version), not $version" >&2; exit 1; }
# Each pkg-config module the library requires comes from a package it depends on.
depends=$(dpkg-deb -f "$deb" Depends)
for module in $(pkg-config --print-requires "$tmp/prefix/lib/pkgconfig/batch2d.pc" | cut -d' ' -f1); do
  provider=$(dpkg -S "$(pkg-config --path "$module")" | cut -d: -f1)
  if ! grep -qE "(^|, )$provider( |,|$)" <<<"$depends"; then
    echo "the package needs $provider (for $module) but depends on: $depends" >&2
    exit 1
  fi
done
dpkg-deb -x "$deb" "$tmp/unpacked"
use_installed "$tmp/unpacked/usr" package

echo "== add_subdirectory"
# The API's codemodel lists the project's targets: added this way, the
# library's tree adds its library and the GL loader, and nothing of its
# tests, examples, benchmarks or demo.
mkdir -p "$tmp/sub/.cmake/api/v1/query"
touch "$tmp/sub/.cmake/api/v1/query/codemodel-v2"
cmake -S "$here" -B "$tmp/sub" -DBATCH2D_SOURCE_DIR="$source_dir" >/dev/null
targets=$(python3 - "$tmp/sub/.cmake/api/v1/reply" <<'PYTHON'
import glob, json, sys
reply = sys.argv[1]
(index,) = glob.glob(reply + "/index-*.json")
codemodel = json.load(open(index))["reply"]["codemodel-v2"]["jsonFile"]
configuration = json.load(open(reply + "/" + codemodel))["configurations"][0]
print(" ".join(sorted(target["name"] for target in configuration["targets"])))
PYTHON
)
if [ "$targets" != "app batch2d glad_gl" ]; then
  echo "add_subdirectory: the targets are [$targets], not [app batch2d glad_gl]" >&2
  exit 1
fi
cmake --build "$tmp/sub" -j "$jobs" >/dev/null
diff -r "$source_dir/assets" "$tmp/sub/assets"
(cd "$tmp/sub" && ./app)
