#!/usr/bin/env bash
# Every C++ file git knows, laid out as .clang-format says; prints each place
# that differs. Usage: check_format.sh CLANG_FORMAT
# To lay the tree out: git ls-files -z -- '*.cpp' '*.h' | xargs -0 CLANG_FORMAT -i --style=file
set -euo pipefail
cd "$(dirname "$0")/../.."
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r "$1" --dry-run --Werror --style=file
