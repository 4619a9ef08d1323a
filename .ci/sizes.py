#!/usr/bin/env python3
"""Sizes of the source tree: no file over MAX_FILE lines, no function over
MAX_FUNCTION lines (see docs/ARCHITECTURE.md).

A function is counted from the line of its body's opening brace to the line of
its closing brace. Comments, string and character literals (raw strings too)
and preprocessor lines are blanked first, so a brace inside them counts for
nothing. The bodies of namespaces, classes, structs, unions, enums and
extern "C" blocks are no functions, nor are initializer lists of data; the
member functions written inside a class body are. Everything inside a
function (lambdas, local classes, braces of values) is part of it.

Prints each offender as `path:line: ...` and exits 1 when there is one.
Usage: sizes.py [--max-file N] [--max-function N] [PATH ...]   (default: src)
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = ('.cpp', '.h', '.hpp', '.cc', '.cxx', '.hxx', '.inl')


def _blank(text):
    """The text with every character but line breaks made a space."""
    return re.sub(r'[^\n]', ' ', text)


_RAW_PREFIX = re.compile(r'(?:u8|u|U|L)?R$')
_NUMBER_TAIL = re.compile(r'[0-9A-Za-z_.]+$')
_RAW_OPEN = re.compile(r'"([^()\\\s]{0,16})\(')  # "delimiter( of R"delimiter(...)delimiter"


def strip_source(src):
    """C++ text with comments, literals and preprocessor lines blanked; line
    breaks stay where they were, so line numbers keep. A string keeps its
    quotes ("   ") so that `extern "C"` still reads as one."""
    out = []
    i = 0
    n = len(src)
    line_start = True  # only blanks since the last line break
    while i < n:
        c = src[i]
        if c == '\n':
            out.append(c)
            i += 1
            line_start = True
            continue
        if line_start and c == '#':
            # A preprocessor line, with its continuation lines.
            j = i
            while j < n:
                k = src.find('\n', j)
                if k < 0:
                    j = n
                    break
                if src[k - 1] == '\\' or (src[k - 1] == '\r' and src[k - 2] == '\\'):
                    j = k + 1
                    continue
                j = k
                break
            # A comment that begins on the line may run past it: blank the
            # directive only up to a "/*" and let the main loop take the rest.
            comment = src.find('/*', i, j)
            if comment >= 0:
                j = comment
            out.append(_blank(src[i:j]))
            i = j
            line_start = False
            continue
        if not c.isspace():
            line_start = False
        if src.startswith('//', i):
            j = src.find('\n', i)
            j = n if j < 0 else j
            out.append(_blank(src[i:j]))
            i = j
        elif src.startswith('/*', i):
            j = src.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(_blank(src[i:j]))
            i = j
        elif c == '"' and _RAW_PREFIX.search(src[max(0, i - 3):i]) and _raw_start(src, i):
            m = _RAW_OPEN.match(src, i)
            if not m:
                out.append(c)
                i += 1
                continue
            close = src.find(')' + m.group(1) + '"', m.end())
            if close < 0:
                out.append(_blank(src[i:]))
                i = n
                continue
            end = close + len(m.group(1)) + 2
            out.append('"' + _blank(src[i + 1:end - 1]) + '"')
            i = end
        elif c == '"' or (c == "'" and not _digit_separator(src, i)):
            j = i + 1
            while j < n and src[j] != c and src[j] != '\n':
                j += 2 if src[j] == '\\' else 1
            j = min(j, n - 1)
            if src[j] == c:
                out.append(c + _blank(src[i + 1:j]) + c)
            else:
                # An unterminated literal ends at the line's end.
                out.append(_blank(src[i:j]))
                j -= 1
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def _raw_start(src, i):
    """Whether the R (with its u8/u/U/L) before src[i] begins a word."""
    m = _RAW_PREFIX.search(src[max(0, i - 3):i])
    start = i - len(m.group(0))
    return start == 0 or not (src[start - 1].isalnum() or src[start - 1] == '_')


def _digit_separator(src, i):
    """Whether the quote at src[i] separates digits of a number (1'000'000)."""
    m = _NUMBER_TAIL.search(src[max(0, i - 64):i])
    return bool(m) and m.group(0)[0].isdigit() and i + 1 < len(src) and src[i + 1].isalnum()


_CONTAINER_WORDS = {'class', 'struct', 'union', 'enum'}
_TEMPLATE = re.compile(r'^\s*template\s*<')
_SINGLE_COLON = re.compile(r'(?<!:):(?!:)')


def _strip_template(header):
    """The header without a leading template<...> (repeated) and attributes."""
    while True:
        header = re.sub(r'^\s*\[\[.*?\]\]', '', header, flags=re.S)
        m = _TEMPLATE.match(header)
        if not m:
            return header
        depth = 0
        for k in range(m.end() - 1, len(header)):
            if header[k] == '<':
                depth += 1
            elif header[k] == '>':
                depth -= 1
                if depth == 0:
                    header = header[k + 1:]
                    break
        else:
            return header


def _last_top_close(header):
    """Index of the last ")" that closes a top-level "(" in header, or -1."""
    depth = 0
    last = -1
    for k, ch in enumerate(header):
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
            if depth == 0:
                last = k
            depth = max(depth, 0)
    return last


_LABEL = re.compile(r'\b(?:(?:public|protected|private)(?:\s+(?:slots|Q_SLOTS))?'
                    r'|signals|Q_SIGNALS|Q_SLOTS)\s*:(?!:)')
_QUALIFIERS = re.compile(r'[\s\w&*<>:]*')


def _split_initialisers(header):
    """(signature, initialisers) of a constructor's header X() : a(1), b(2);
    (header, None) when no ":" follows the parameters."""
    depth = 0
    closed = False
    for k, ch in enumerate(header):
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth = max(depth - 1, 0)
            closed = closed or depth == 0
        elif ch == ':' and depth == 0 and closed and _SINGLE_COLON.match(header, k):
            if header[k - 1] != ':':
                return header[:k], header[k + 1:]
    return header, None


def classify(header):
    """What a "{" opens outside any function, by the text before it since the
    last ";", "{" or "}": 'container', 'function', 'member-init' (a brace
    initialiser in a constructor's list: a(1), b{2}) or 'other'."""
    h = _LABEL.split(header)[-1]
    h = re.sub(r'\b(?:Q_OBJECT|Q_GADGET)\b', '', h)
    h = _strip_template(h).strip()
    if re.search(r'\bnamespace\b', h):
        return 'container'
    if re.fullmatch(r'extern\s*"\s*"', h):
        return 'container'
    words = re.findall(r'[A-Za-z_]\w*', h)
    first = words[0] if words else ''
    if first == 'typedef' and len(words) > 1:
        first = words[1]
    if first in _CONTAINER_WORDS:
        before_bases = _SINGLE_COLON.split(h, 1)[0]
        if '(' not in before_bases:
            return 'container'
    signature, initialisers = _split_initialisers(h)
    close = _last_top_close(signature)
    if close >= 0:
        # After the parameters: qualifiers (const, noexcept, override, &&, a
        # macro) and a trailing return type.
        qualifiers = signature[close + 1:].split('->', 1)[0]
        if _QUALIFIERS.fullmatch(qualifiers):
            if initialisers is not None and re.search(r'[\w>]$', initialisers.rstrip()):
                return 'member-init'  # X() : m_a(1), m_b{
            return 'function'
    # A lambda outside any function: = [] {, f([&] {  (not an array: a[] {).
    if re.search(r'(?:^|[^\w\]\s])\s*\[[^\[\]]*\]$', h):
        return 'function'
    return 'other'


def _open_argument(header):
    """The text of the argument being written when header ends inside
    parentheses (f(a, [] -> "[]"; g(x = -> "x ="), or None when every "("
    in it is closed."""
    opens = []
    for k, ch in enumerate(header):
        if ch == '(':
            opens.append(k)
        elif ch == ')' and opens:
            opens.pop()
    if not opens:
        return None
    argument = header[opens[-1] + 1:]
    depth = 0
    start = 0
    for k, ch in enumerate(argument):
        if ch in '(<[':
            depth += 1
        elif ch in ')>]':
            depth = max(depth - 1, 0)
        elif ch == ',' and depth == 0:
            start = k + 1
    return argument[start:]


def long_functions(path, limit):
    """(line, length, header) of each function in the file over limit lines."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = strip_source(f.read())
    found = []
    # Open braces: (kind, line of "{", header before it, whether the header
    # goes on after the "}": a brace inside a declaration, as in a default
    # argument f(QString a = {}) or an initialiser X() : m_a{1}).
    stack = []
    header = []
    line = 1
    functions = 0  # open braces of kind 'function'
    for ch in text:
        if ch == '\n':
            line += 1
        if ch == '{':
            if functions:
                stack.append(('inner', line, '', False))
                continue
            h = ''.join(header)
            argument = _open_argument(h)
            if argument is not None:
                kind = 'function' if classify(argument) == 'function' else 'other'
                goes_on = True
            else:
                kind = classify(h)
                goes_on = kind == 'member-init'
            stack.append((kind, line, h, goes_on))
            functions += kind == 'function'
            header = []
        elif ch == '}':
            if not stack:
                continue  # unbalanced (#if branches): read on
            kind, start, h, goes_on = stack.pop()
            if kind == 'function':
                functions -= 1
                if not functions and line - start + 1 > limit:
                    found.append((start, line - start + 1, ' '.join(h.split())[-70:]))
            if not functions:
                header = list(h) + ['{}'] if goes_on else []
        elif functions:
            continue
        elif ch == ';':
            header = []
        else:
            header.append(ch)
    return found


def line_count(path):
    with open(path, 'rb') as f:
        data = f.read()
    return data.count(b'\n') + (1 if data and not data.endswith(b'\n') else 0)


def walk(paths):
    for p in paths:
        if os.path.isfile(p):
            yield p
            continue
        for root, dirs, files in os.walk(p):
            dirs.sort()
            for name in sorted(files):
                yield os.path.join(root, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--max-file', type=int, default=800)
    parser.add_argument('--max-function', type=int, default=120)
    parser.add_argument('paths', nargs='*', default=['src'])
    args = parser.parse_args()
    status = 0
    for path in walk(args.paths):
        lines = line_count(path)
        if lines > args.max_file:
            print(f'{path}:1: file of {lines} lines (over {args.max_file})')
            status = 1
        if path.endswith(SOURCE_SUFFIXES):
            for start, length, header in long_functions(path, args.max_function):
                print(f'{path}:{start}: function of {length} lines (over {args.max_function}): {header}')
                status = 1
    return status


if __name__ == '__main__':
    sys.exit(main())
