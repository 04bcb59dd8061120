#!/usr/bin/env python3
"""Puts the sources of each target into unity batches whose file-local names cannot meet.

A unity batch compiles several sources as one unit, so a name one source keeps to itself (in
an anonymous namespace, a `static` function or variable, a macro) is visible to the sources
after it: a second definition is an error, and a call in another source may silently bind to
it instead of the overload that source meant. Two sources share a batch only if neither's
file-local names appear among the other's identifiers. A false match only costs batching.

Input (argument 1): lines "target<TAB>folder<TAB>source". Output (argument 2): lines
"target<TAB>source<TAB>batch" for every source that shares a batch; the others are compiled
alone. Argument 3 is the most sources a batch holds.
"""

import json
import os
import re
import sys
from collections import defaultdict

TOKEN = re.compile(
    r"""
    (?P<space>\s++)
  | (?P<ident>[A-Za-z_]\w*+(?!["']))
  | (?P<punct>::|->|[{}()\[\];,=<>:])
  | (?P<comment>//[^\n]*+|/\*.*?\*/)
  | (?P<string>(?:u8|[LUu])?"(?:\\.|[^"\\\n])*+")
  | (?P<char>(?:u8|[LUu])?'(?:\\.|[^'\\\n])++')
  | (?P<raw>(?:u8|[LUu])?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<directive>\#(?:\\\n|[^\n])*+)
  | (?P<number>\.?[0-9](?:[eEpP][+-]|['\w.])*+)
  | (?P<other>[^\w\s"'/#:;,=<>{}()\[\]-]++|.)
    """,
    re.VERBOSE | re.DOTALL,
)
KEPT = ("ident", "punct", "directive")
DEFINE = re.compile(r"#[ \t]*define[ \t]+([A-Za-z_]\w*)")
IDENT = re.compile(r"[A-Za-z_]\w*")

# Words that never name what a declaration declares.
NOT_A_NAME = {
    "alignas", "auto", "bool", "char", "class", "const", "consteval", "constexpr", "constinit",
    "decltype", "double", "enum", "explicit", "extern", "final", "float", "friend", "inline",
    "int", "long", "mutable", "noexcept", "operator", "override", "short", "signed", "static",
    "struct", "template", "thread_local", "typename", "union", "unsigned", "using", "virtual",
    "void", "volatile", "Q_OBJECT", "Q_GADGET",
}
MACRO_CALL = re.compile(r"^[A-Z][A-Z0-9_]*$")


def tokens(text):
    """The code's tokens (kind, text) without comments, string and character literals."""
    for match in TOKEN.finditer(text):
        kind = match.lastgroup
        if kind in KEPT:
            yield kind, match.group(kind)


def declared_names(decl, braced):
    """The names a namespace-scope declaration (its tokens up to ';' or its body) declares."""
    # A template's parameter list names nothing outside it.
    while decl and decl[0] == "template":
        depth = 0
        for i, tok in enumerate(decl[1:], 1):
            depth += {"<": 1, ">": -1}.get(tok, 0)
            if depth == 0:
                decl = decl[i + 1 :]
                break
        else:
            return set()
    if not decl or decl[0] in ("static_assert", "friend") or decl[:2] == ["using", "namespace"]:
        return set()
    # A macro that declares something names it first (Q_LOGGING_CATEGORY(name, ...)); one
    # followed by a body defines a function (a test) under a name made from its arguments.
    if MACRO_CALL.match(decl[0]) and len(decl) > 1 and decl[1] == "(":
        if braced:
            return set()
        end = next((i for i, tok in enumerate(decl) if tok in (",", ")")), len(decl))
        return {tok for tok in decl[2:end] if IDENT.fullmatch(tok)} - NOT_A_NAME
    # Every declarator's name: the last identifier before what follows a name (its parameters,
    # its initializer, its bases...) outside brackets; what comes after that up to the next
    # declarator names nothing.
    names = set()
    last = None
    depth = 0
    skipping = False
    for tok in decl:
        if tok in ("(", "[", "<", "{"):
            if depth == 0 and tok != "<" and last and not skipping:
                names.add(last)
                skipping = True
            depth += 1
        elif tok in (")", "]", ">", "}"):
            depth = max(depth - 1, 0)
        elif depth:
            continue
        elif tok == ",":
            if last and not skipping:
                names.add(last)
            last = None
            skipping = False
        elif tok in ("=", ";", ":"):
            if last and not skipping:
                names.add(last)
            skipping = True
        elif IDENT.fullmatch(tok) and tok not in NOT_A_NAME:
            last = tok
    if last and not skipping:
        names.add(last)
    return names


def enumerators(body):
    """The enumerators of an unscoped enum's body, which belong to the enclosing scope."""
    names = set()
    depth = 0
    expect = True
    for tok in body:
        if tok in ("(", "[", "{", "<"):
            depth += 1
        elif tok in (")", "]", "}", ">"):
            depth -= 1
        elif depth == 0 and tok == ",":
            expect = True
        elif depth == 0 and expect and IDENT.fullmatch(tok):
            names.add(tok)
            expect = False
    return names


def file_local_names(text):
    """Names the source keeps to itself, and every identifier it uses."""
    toks = list(tokens(text))
    local = set()
    identifiers = set()
    # The scopes around the current token: "anon", "named" (a namespace) or "block".
    scopes = []
    decl = []
    body_depth = 0  # braces of a declaration's body at namespace scope
    body = []
    for kind, tok in toks:
        if kind == "directive":
            define = DEFINE.match(tok)
            if define:
                local.add(define.group(1))
            if not re.match(r"#\s*include", tok):
                identifiers.update(IDENT.findall(tok))
            continue
        if kind == "ident":
            identifiers.add(tok)
        in_namespace = all(scope != "block" for scope in scopes)
        in_anonymous = in_namespace and "anon" in scopes
        if body_depth:
            body.append(tok)
            body_depth += {"{": 1, "}": -1}.get(tok, 0)
            if body_depth == 0:
                if _file_local(decl, in_anonymous, braced=True):
                    local.update(declared_names(decl, braced=True))
                    if "enum" in decl and "class" not in decl and "struct" not in decl:
                        local.update(enumerators(body[1:-1]))
                decl = []
                body = []
            continue
        if not in_namespace:
            if tok == "{":
                scopes.append("block")
            elif tok == "}":
                scopes.pop()
            continue
        if tok == "{":
            if decl and decl[0] == "namespace":
                scopes.append("anon" if len(decl) == 1 else "named")
                decl = []
            elif decl == ["extern"]:
                scopes.append("named")
                decl = []
            else:
                body_depth = 1
                body = [tok]
                # A declaration's name comes before its body; an initializer in braces is
                # read as a body too, which ends the declaration at the same point.
            continue
        if tok in (";", "}"):
            # A declaring macro may end without a semicolon at the end of its namespace.
            if decl and _file_local(decl, in_anonymous, braced=False):
                local.update(declared_names(decl + [";"], braced=False))
            decl = []
            if tok == "}" and scopes:
                scopes.pop()
            continue
        decl.append(tok)
    return local, identifiers


def _file_local(decl, in_anonymous, braced):
    """Whether a namespace-scope declaration declares names no other unit sees: everything in
    an anonymous namespace, what is declared static, and const variables (internal unless
    inline or extern). A declaration in braces is a definition or a braced initializer."""
    if in_anonymous:
        return True
    head = decl[: decl.index("(")] if "(" in decl else decl
    if "static" in head:
        return True
    initialised = (braced and "(" not in decl) or "=" in head
    return initialised and bool({"const", "constexpr"} & set(head)) and not {"inline", "extern"} & set(head)


def batches(sources, size, names):
    """Greedy first fit: each source joins the first batch with room whose members it cannot
    meet."""
    groups = []
    for source in sources:
        local, identifiers = names[source]
        for group in groups:
            if len(group) < size and all(
                not (local & names[other][1]) and not (names[other][0] & identifiers) for other in group
            ):
                group.append(source)
                break
        else:
            groups.append([source])
    return [group for group in groups if len(group) > 1]


def read_names(sources, cache_path):
    """Each source's file-local names and identifiers, read again only when it changed since
    the last configure (the cache is kept in the build folder)."""
    try:
        with open(cache_path, encoding="utf-8") as cache_file:
            cache = json.load(cache_file)
    except (OSError, ValueError):
        cache = {}
    names = {}
    for source in sources:
        stat = os.stat(source)
        stamp = [stat.st_mtime_ns, stat.st_size]
        entry = cache.get(source)
        if not entry or entry[0] != stamp:
            with open(source, encoding="utf-8", errors="replace") as text:
                local, identifiers = file_local_names(text.read())
            entry = [stamp, sorted(local), sorted(identifiers)]
            cache[source] = entry
        names[source] = (set(entry[1]), set(entry[2]))
    with open(cache_path, "w", encoding="utf-8") as cache_file:
        json.dump({source: cache[source] for source in names}, cache_file)
    return names


def main():
    listing, output, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    targets = defaultdict(list)
    users = defaultdict(int)
    with open(listing, encoding="utf-8") as lines:
        for line in lines:
            target, directory, source = line.rstrip("\n").split("\t")
            targets[target].append((directory, source))
            users[(directory, source)] += 1
    names = read_names({source for _, source in users}, output + ".names.json")
    with open(output, "w", encoding="utf-8") as out:
        for target, entries in targets.items():
            # A source's batch is a property of its folder, not its target: one that two
            # targets of a folder compile is compiled alone.
            sources = sorted(source for directory, source in entries if users[(directory, source)] == 1)
            for number, group in enumerate(batches(sources, size, names)):
                for source in group:
                    out.write(f"{target}\t{source}\t{target}_{number}\n")


if __name__ == "__main__":
    main()
