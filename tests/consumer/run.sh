#!/usr/bin/env bash
# Installs the built library into a temporary prefix, then builds and runs
# the consumer project three ways: find_package of the installed package,
# pkg-config, and add_subdirectory of the source tree. The CMake builds copy
# the assets beside the binary (batch2d_copy_assets) and run from there; the
# pkg-config build has them copied by hand.
set -euo pipefail
build_dir="$1"
source_dir="$(cd "$2" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build_dir" --prefix "$tmp/prefix" >/dev/null
mkdir -p "$tmp/run/assets"
cp "$tmp/prefix/share/batch2d/assets/"* "$tmp/run/assets/"

echo "== find_package"
cmake -S "$here" -B "$tmp/pkg" -DCMAKE_PREFIX_PATH="$tmp/prefix" >/dev/null
cmake --build "$tmp/pkg" >/dev/null
# The copy beside the binary is the installed assets, file for file.
diff -r "$tmp/prefix/share/batch2d/assets" "$tmp/pkg/assets"
(cd "$tmp/pkg" && ./app)

echo "== pkg-config"
export PKG_CONFIG_PATH="$tmp/prefix/lib/pkgconfig"
g++ -std=c++20 "$here/main.cpp" -o "$tmp/app-pc" $(pkg-config --cflags --libs batch2d)
(cd "$tmp/run" && "$tmp/app-pc")

echo "== add_subdirectory"
cmake -S "$here" -B "$tmp/sub" -DBATCH2D_SOURCE_DIR="$source_dir" >/dev/null
# Added this way, the project builds its library only: none of the targets
# of its tests (their helpers, scenario program and GL call recorder
# included), examples, benchmarks or demo.
not_library=(
  demo
  test_support window_size_fake scenario gl_trace
  vecmath_test window_test debug_test demo_test batch_test blend_test shaders_test slibs_test
  uniform_buffer_test quad_test shapes_test render_target_test read_back_test camera_test view_test
  texture_test texture_shader_test text_test font_files_test pixel_store_test
  screenshot_test reliability_test alloc_test
  coloured_quads rotating_texture perspective many_textures layers text game pixel_art
  bench_frames bench_draw bench_frame_memory bench_vecmath bench_font_load bench_peer_sdl2
  bench_peer_sfml
)
targets=$(cmake --build "$tmp/sub" --target help)
# The listing must be the one read here ("... NAME" lines), or no name
# could ever match.
if ! grep -qx '\.\.\. app' <<<"$targets" || ! grep -qx '\.\.\. batch2d' <<<"$targets"; then
  echo "add_subdirectory: no target list to check in:" >&2
  echo "$targets" >&2
  exit 1
fi
extra=$(grep -xE "\.\.\. ($(IFS='|'; echo "${not_library[*]}"))" <<<"$targets" | cut -c5- || true)
if [ -n "$extra" ]; then
  echo "add_subdirectory builds more than the library:" $extra >&2
  exit 1
fi
cmake --build "$tmp/sub" -j "${BATCH2D_JOBS:-$(nproc)}" >/dev/null
diff -r "$source_dir/assets" "$tmp/sub/assets"
(cd "$tmp/sub" && ./app)
