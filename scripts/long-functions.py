#!/usr/bin/env python3
"""Lists the C++ functions longer than a limit (default 100 lines, signature to closing
brace), longest first, and their count:  python3 scripts/long-functions.py [limit] [folders...]
A function is what the house style writes: its signature, starting at an indent and
perhaps going on over more lines indented deeper (parameters, an initializer list), then "{"
alone on a line at the signature's indent, closed by "}" at that indent. A "{" alone below a
call's open parenthesis (a braced argument, `setFields(\n{...})`) is no function."""
import os
import re
import subprocess
import sys

limit = int(sys.argv[1]) if len(sys.argv) > 1 else 100
roots = sys.argv[2:]
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
files = subprocess.run(['git', 'ls-files', '--', *(roots or ['.'])], cwd=root, capture_output=True, text=True,
                       check=True).stdout.split()
files = [f for f in files if f.endswith(('.cpp', '.h'))]
# the first line of a signature never starts so, and its last line never ends so
not_start = re.compile(r'^\s*(class|struct|enum|union|namespace|if|for|while|switch|else|do|try|catch|return)\b')
not_end = re.compile(r'[;,=(\[{]\s*$')
found = []
for f in files:
    lines = open(os.path.join(root, f), encoding='utf-8').read().split('\n')
    for i, line in enumerate(lines):
        m = re.match(r'^(\s*)\{\s*$', line)
        if not m or i == 0:
            continue
        indent = m.group(1)
        # the signature: the lines above back to one at the brace's own indent that starts it
        j = i - 1
        while j > 0 and lines[j].startswith(indent + ' ') and lines[j].strip():
            j -= 1
        starts_here = lines[j].startswith(indent) and lines[j][len(indent):][:1] not in ('', ' ', '\t')
        sig = ' '.join(l.strip() for l in lines[j:i])
        if not starts_here or '(' not in sig or not_start.search(lines[j]) or not_end.search(lines[i - 1]):
            continue
        end = next((k for k in range(i + 1, len(lines)) if lines[k] == indent + '}'), None)
        if end is None:
            continue
        length = end - j + 1
        if length > limit:
            name = re.sub(r'\s*\(.*', '', sig).split()[-1] if sig.split() else sig
            found.append((length, f, j + 1, name))
for length, f, line, name in sorted(found, reverse=True):
    print(f'{length:5d}  {f}:{line}  {name}')
print(f'{len(found)} function(s) over {limit} lines')
