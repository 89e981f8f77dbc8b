#!/usr/bin/env bash
# Every C++ file of the project follows the committed .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' -not -path './build*')
clang-format --dry-run --Werror "${files[@]}"
