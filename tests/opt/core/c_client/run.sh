#!/usr/bin/env bash
# Installs the Options library from a build into a temporary prefix, checks the installed files,
# then builds and runs a C11 client through pkg-config, a C++ client of the header, and the C
# client again as a plain C find_package project.
#   run.sh <build-dir> <this-folder> <sanitize ON|OFF>
set -euo pipefail
build=$1
here=$2
sanitize=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" --component opt >/dev/null

# The installed files: exactly the header, the library, the pkg-config file and the package.
actual=$(cd "$prefix" && find . -type f | sort | sed 's|^\./||; s|^lib/cmake/opt/optTargets-.*\.cmake$|lib/cmake/opt/optTargets-<config>.cmake|')
expected='include/opt.h
lib/cmake/opt/optConfig.cmake
lib/cmake/opt/optConfigVersion.cmake
lib/cmake/opt/optTargets-<config>.cmake
lib/cmake/opt/optTargets.cmake
lib/libopt.a
lib/pkgconfig/opt.pc'
if [ "$actual" != "$expected" ]; then
  echo "installed files differ:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

# A sanitizer build of the library needs the sanitizer runtime in the client's link.
extra=()
# shellcheck disable=SC2054 # one flag with a comma in it
if [ "$sanitize" = ON ]; then extra=(-fsanitize=address,undefined); fi

run_client() {
  "$1" --count=3 -r 0.25 --name "a b" -o result.txt -vv -f --values=1,2,3 --hello rest --count=9 \
    >"$tmp/out.txt"
  if ! diff "$here/expected.txt" "$tmp/out.txt"; then
    echo "$1: output differs from expected.txt"
    exit 1
  fi
}

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
gcc -std=c11 -Wall -Wextra -Werror -pedantic "${extra[@]}" "$here/client.c" -o "$tmp/client" \
  $(pkg-config --cflags --libs opt)
run_client "$tmp/client"
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Werror -pedantic "${extra[@]}" "$here/header_check.cpp" \
  -o "$tmp/header_check" $(pkg-config --cflags --libs opt)
[ "$("$tmp/header_check")" = "C++ client: x=7" ]

flags="${extra[*]:-}"
cmake -S "$here" -B "$tmp/project" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$tmp/project" >/dev/null
run_client "$tmp/project/client"

echo "C client, C++ client and find_package project: OK"
