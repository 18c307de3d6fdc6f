#!/usr/bin/env bash
# Installs the driver into a temporary prefix and uses it from there, as a
# program outside the tree does: every file of the installation is present,
# every installed header compiles on its own, the installed libraries and
# programs find ours in the prefix by their run paths, the README's C program
# and a C++ program of the COM class build with pkg-config and in a small
# CMake project with find_package, the registration tool registers the
# installed modules (twice: the same keys) and unregisters them, and the
# programs drive the installed simulated load over loopback TCP, and print a
# failure's status and text. Then the installation is moved: a program built
# with the README's lines finds the libraries in their new place; and the
# README's uninstall commands remove every file the installation wrote, after
# the move and from a prefix with a blank. Both prefixes hold a blank and an
# "&", and the README's build and uninstall lines run as they stand there, so
# a line that holds only for plain prefixes fails. It builds in a folder of
# its own, so the install manifest of the README's build folder stays the
# user's. Any failure fails the run; at the end it lists the installation.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
. scripts/sim-instrument.sh
vq_ensure_packages

build=build/install-test
cmake --preset install -B "$build" >/dev/null
cmake --build "$build"
manifest=$build/install_manifest.txt

work=$(mktemp -d "${TMPDIR:-/tmp}/vqquobel-install.XXXXXX")
work=$(realpath "$work")
cleanup() {
  vq_stop_sim_instrument
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install test: $*" >&2; exit 1; }

prefix="$work/pre fix & co"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$prefix/lib
headers=$prefix/include/vqquobel

# Every file a user of the installation relies on.
expected=(
  bin/vqquobel-register bin/vq_sim_instrument
  lib/libvqQuobel.so lib/libvqVisaCom.so lib/libvqIviConfigServer.so lib/libvqplatform.so lib/libvqIviCShared.so
  lib/pkgconfig/vqquobel.pc
  lib/cmake/vqQuobel/vqQuobelConfig.cmake lib/cmake/vqQuobel/vqQuobelConfigVersion.cmake
  lib/cmake/vqQuobel/vqQuobelTargets.cmake
)
for header in include/*.h; do expected+=("include/vqquobel/${header#include/}"); done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "$file is missing from the installation"
done
for program in vqquobel-register vq_sim_instrument; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

# Each installed header compiles alone, with only the installed folder searched.
while IFS= read -r header; do
  name=${header#"$headers"/}
  echo "#include \"$name\"" | c++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$headers" -x c++ - ||
    fail "the installed header $name does not compile on its own"
done < <(find "$headers" -name '*.h' | sort)
echo '#include "vqQuobel.h"' | cc -std=c11 -Wall -Wextra -Werror -fsyntax-only -I"$headers" -x c - ||
  fail "the installed vqQuobel.h does not compile as C11"

# A program or library finds every library of ours in the installation, by
# its own run path alone (no LD_LIBRARY_PATH), never in the build tree.
# An ldd line reads "<library> => <path> (<address>)", the path as it is.
check_libraries() {
  local file=$1 line library path
  while IFS= read -r line; do
    library=${line%% => *}
    library=${library#"${library%%[![:space:]]*}"}
    path=${line#* => }
    path=${path% (0x*)}
    case "$path" in
      "$libdir"/*) ;;
      "not found") fail "${file#"$work"/} does not find $library" ;;
      *) fail "${file#"$work"/} takes $library from $path" ;;
    esac
  done < <(env -u LD_LIBRARY_PATH ldd "$file" | grep 'libvq')
}
for file in "$libdir"/*.so "$prefix"/bin/*; do
  runpath=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  case "$runpath" in
    "" | '$ORIGIN') ;;
    *) fail "${file#"$prefix"/} searches $runpath" ;;
  esac
  check_libraries "$file"
done

# The README's program, built with pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
awk '/^## Use it from your program/ { section = 1; next }
     /^## / { section = 0 }
     section && /^    #include <stdio.h>/ { program = 1 }
     program && /^($|    )/ { sub(/^    /, ""); print; next }
     program { exit }' README.md >"$work/measure.c"
grep -q vqQuobel_init "$work/measure.c" || fail "the README's program was not found"
[ "$(pkg-config --variable=prefix vqquobel)" = "$prefix" ] || fail "vqquobel.pc names another prefix"
# The README's build lines as they stand, after its "prefix=" line and up to
# the run: only the compiler, the source and the program's name are the test's.
readme_build=$(awk '/^## Use it from your program/ { section = 1; next }
     /^## / { section = 0 }
     section && /^    prefix=/ { lines = 1; next }
     lines && /^    \.\/measure / { exit }
     lines { sub(/^    /, ""); print }' README.md)
grep -q '^cc measure\.c .* -o measure$' <<<"$readme_build" || fail "the README's build lines were not found"
build_as_the_readme_says() {
  local prefix=$1 compiler=$2 source=$3 program=$4 lines
  lines=${readme_build/cc measure.c/\$compiler -Wall -Wextra -Werror \"\$source\"}
  lines=${lines/%-o measure/-o \"\$program\"}
  (cd "$work" && eval "$lines")
}
build_as_the_readme_says "$prefix" "cc -std=c11" "$work/measure.c" "$work/measure_pkgconfig"
build_as_the_readme_says "$prefix" "c++ -std=c++20" "$PWD/tests/install/cmake_client/quobel_com_client.cpp" \
  "$work/com_client_pkgconfig"
check_libraries "$work/measure_pkgconfig"
check_libraries "$work/com_client_pkgconfig"

# A CMake project with find_package: the same program and a C++ program of the COM class.
cp -r tests/install/cmake_client "$work/cmake_client"
cp "$work/measure.c" "$work/cmake_client/"
cmake -S "$work/cmake_client" -B "$work/cmake_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/cmake_build"
check_libraries "$work/cmake_build/measure"
check_libraries "$work/cmake_build/quobel_com_client"

# Registration of the installed modules, in a registry of the test's own.
export VQ_REGISTRY_ROOT=$work/registry
register=$prefix/bin/vqquobel-register
"$register"
grep -qxF "V =$libdir/libvqQuobel.so" "$VQ_REGISTRY_ROOT/user.reg" || fail "the driver is not registered by its installed path"
for module in libvqVisaCom.so libvqIviConfigServer.so; do
  grep -qxF "V =$libdir/$module" "$VQ_REGISTRY_ROOT/machine.reg" || fail "$module is not registered by its installed path"
done
cp "$VQ_REGISTRY_ROOT/user.reg" "$work/user.once"
cp "$VQ_REGISTRY_ROOT/machine.reg" "$work/machine.once"
"$register" >/dev/null
cmp -s "$VQ_REGISTRY_ROOT/user.reg" "$work/user.once" || fail "registering twice changed the user's keys"
cmp -s "$VQ_REGISTRY_ROOT/machine.reg" "$work/machine.once" || fail "registering twice changed the machine's keys"
"$register" --unregister >/dev/null
! grep -q "libvq" "$VQ_REGISTRY_ROOT/user.reg" "$VQ_REGISTRY_ROOT/machine.reg" || fail "unregistering left a module's keys"
"$register" >/dev/null

# The programs drive the installed simulated load over loopback TCP.
vq_start_sim_instrument "$prefix/bin/vq_sim_instrument" --idle 30 || fail "the installed simulated load did not start"
resource="TCPIP0::127.0.0.1::${vq_sim_port}::SOCKET"
for program in measure_pkgconfig com_client_pkgconfig cmake_build/measure cmake_build/quobel_com_client; do
  output=$(timeout 60 "$work/$program" "$resource") || fail "$program failed against the simulated load"
  [[ "$output" =~ ^-?[0-9.e+-]+\ V$ ]] || fail "$program printed \"$output\""
  echo "$program: $output"
done
# A failure prints its status and text: a name that no interface takes.
for program_and_step in measure_pkgconfig:vqQuobel_init com_client_pkgconfig:Initialize \
  cmake_build/quobel_com_client:Initialize; do
  program=${program_and_step%:*}
  if output=$(timeout 60 "$work/$program" "no-such-resource" 2>&1); then
    fail "$program succeeded on a bad resource name"
  fi
  [[ "$output" == "${program_and_step#*:} failed (0x"*"): Quobel: "*"no-such-resource"* ]] ||
    fail "$program printed no status and text for a failed ${program_and_step#*:}: \"$output\""
done

# A moved installation: a program built there with the README's line finds
# the libraries in their new place, and runs once the moved tool has
# registered the moved modules.
moved="$work/moved & away"
mv "$prefix" "$moved"
libdir=$moved/lib
build_as_the_readme_says "$moved" "cc -std=c11" "$work/measure.c" "$work/measure_moved"
check_libraries "$work/measure_moved"
"$moved/bin/vqquobel-register" >/dev/null
output=$(timeout 60 "$work/measure_moved" "$resource") || fail "a program of the moved installation failed"
echo "measure_moved: $output"
"$moved/bin/vqquobel-register" --unregister >/dev/null
vq_stop_sim_instrument
echo "the moved installation:"
find "$moved" | sort

# The README's uninstall commands, run on the manifest of this build folder:
# in place, and after a move (the README's old and new prefixes). Nothing of
# the manifest may remain, and no other file may go.
uninstall_commands=$(grep '^      .*build/install/install_manifest\.txt' README.md | sed 's/^      //')
[ "$(wc -l <<<"$uninstall_commands")" = 2 ] || fail "the README's two uninstall commands were not found"
uninstall_as_the_readme_says() {
  local old=$1 new=$2 command
  if [ "$old" = "$new" ]; then command=$(head -n 1 <<<"$uninstall_commands"); else command=$(tail -n 1 <<<"$uninstall_commands"); fi
  (cd "$work" && eval "${command//build\/install\/install_manifest.txt/\"\$manifest\"}")
  while IFS= read -r file || [ -n "$file" ]; do
    [ ! -e "$new${file#"$old"}" ] || fail "uninstalling left ${file#"$old"/}"
  done <"$manifest"
  [ -z "$(find "$new" -type f)" ] || fail "uninstalling left files: $(find "$new" -type f)"
}
manifest=$(realpath "$manifest")
uninstall_as_the_readme_says "$prefix" "$moved"
# A prefix with a blank: a command that split paths there would remove the
# decoy named by the part before it.
blank="$work/with blank"
touch "$work/with"
cmake --install "$build" --prefix "$blank" >/dev/null
uninstall_as_the_readme_says "$blank" "$blank"
[ -f "$work/with" ] || fail "uninstalling from a prefix with a blank removed another file"
echo "install test passed"
