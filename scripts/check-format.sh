#!/bin/bash
# Checks that the C++ lines a change touches are formatted as .clang-format says.
#   scripts/check-format.sh [base]   base: a commit; the branch's commits since it, the
#                                    staged and unstaged edits and new files are checked.
#                                    Default: the merge base with origin/main (or main); on
#                                    main itself, or with neither, the commit before the last
#                                    (HEAD in a one-commit clone), so the last commit counts.
# Prints the lines clang-format would change and exits 1 when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
CF=${CLANG_FORMAT:-clang-format}
command -v "$CF" >/dev/null || { echo "check-format: $CF not found (Debian package clang-format)"; exit 2; }

base=${1:-}
if [ -z "$base" ]; then
    base=$(git merge-base HEAD origin/main 2>/dev/null || git merge-base HEAD main 2>/dev/null || true)
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
        base=$(git rev-parse -q --verify 'HEAD~1^{commit}' || git rev-parse HEAD)
    fi
fi

is_source() { [[ "$1" =~ \.(cpp|h)$ ]]; }

files=()
while IFS= read -r f; do
    is_source "$f" && [ -f "$f" ] && files+=("$f")
done < <( { git diff --name-only --diff-filter=ACMR "$base" --; git ls-files --others --exclude-standard; } | sort -u)

bad=0
for f in "${files[@]}"; do
    args=()
    if git ls-files --error-unmatch -- "$f" >/dev/null 2>&1 && git cat-file -e "$base:$f" 2>/dev/null; then
        # the hunks of the working file against the base: "@@ -a,b +c,d @@" -> lines c..c+d-1
        while read -r start count; do
            [ "$count" = 0 ] && continue
            args+=("--lines=$start:$((start + count - 1))")
        done < <(git diff -U0 "$base" -- "$f" | sed -nE 's/^@@ -[0-9,]+ \+([0-9]+)(,([0-9]+))? @@.*/\1 \3/p' |
                 awk '{print $1, ($2 == "" ? 1 : $2)}')
        ((${#args[@]})) || continue
    fi
    out=$("$CF" --style=file "${args[@]}" "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - || true)
    if [ -n "$out" ]; then
        echo "$out"
        bad=1
    fi
done
if ((bad)); then
    echo "check-format: the lines above are not formatted as .clang-format says (clang-format -i --lines=... fixes them)"
    exit 1
fi
echo "check-format: ${#files[@]} changed C++ file(s) formatted"
