#!/usr/bin/env bash
# tests/notes/readme_labels.sh <README.md> <build dir> [ctest]: the README's list of test
# labels (the words in backticks of its layout's tests/ entry, the example command aside) must
# be the set of labels that CTest knows in the build; each label missing on either side is
# named.
set -euo pipefail
readme=${1:?usage: readme_labels.sh <README.md> <build dir> [ctest]}
build=${2:?usage: readme_labels.sh <README.md> <build dir> [ctest]}
ctest=${3:-ctest}
build=$(cd "$build" && pwd)

# The entry runs from its own line to the next line that is not indented as its text.
listed=$(awk '/^    tests\/ / { on = 1; print; next }
              on && /^                      / { print; next }
              on { exit }' "$readme" | grep -o '`[a-z0-9_]*`' | tr -d '`' | sort -u || true)
if [[ -z "$listed" ]]; then
  echo "$readme: no labels found in the tests/ entry of its layout" >&2
  exit 1
fi

# Asked through a folder of its own, since CTest rewrites the log of the folder it reads, and
# the build's own log belongs to the run this check is part of.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orv-labels.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
printf 'subdirs("%s")\n' "$build" > "$scratch/CTestTestfile.cmake"
known=$("$ctest" --test-dir "$scratch" --print-labels | sed -n 's/^  \([a-z0-9_]*\)$/\1/p' | sort -u)
if [[ -z "$known" ]]; then
  echo "$build: CTest knows no labels there (are the tests built?)" >&2
  exit 1
fi

status=0
while read -r label; do
  echo "label $label: CTest has tests of it, the README's list of labels does not name it" >&2
  status=1
done < <(comm -23 <(echo "$known") <(echo "$listed") | sed '/^$/d')
while read -r label; do
  echo "label $label: the README's list of labels names it, CTest has no test of it" >&2
  status=1
done < <(comm -13 <(echo "$known") <(echo "$listed") | sed '/^$/d')
[[ $status -eq 0 ]] && echo "the README lists the $(echo "$known" | wc -l) labels CTest knows"
exit $status
