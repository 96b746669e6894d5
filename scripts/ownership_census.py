#!/usr/bin/env python3
"""Counts the process-wide state in the sources, so a change to who owns what can be measured.

    scripts/ownership_census.py            # the counts
    scripts/ownership_census.py --list     # the counts and every place counted

Counted in src/ and app/ (tests are not):
  - calls of GameManager::instance(), and the files they are in;
  - singleton accessors: a static member function or pointer named instance or current;
  - static mutable variables declared in headers (constexpr and const ones are not mutable);
  - static std::function members in headers (hooks between layers);
  - test-only entry points in production headers (names ending in ForTests / ForTesting);
  - string keys read or written through Registry::getInt/getFloat/getString/setInt/...
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DIRS = ["src", "app"]


def sources(suffixes):
    for d in DIRS:
        for p in sorted((ROOT / d).rglob("*")):
            if p.suffix in suffixes and p.is_file():
                yield p


def strip_comments(text):
    # Block comments keep their line breaks so line numbers stay right.
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def strip_templates(text):
    # Innermost angle brackets first, so std::function<void(A<B>&)> collapses to std::function.
    prev = None
    while prev != text:
        prev = text
        text = re.sub(r"<[^<>;{}]*>", "", text)
    return text


def statements(path):
    """The declarations of a header, one per ';', with the line each starts on."""
    code = strip_templates(strip_comments(path.read_text()))
    start = 0
    for m in re.finditer(r"[;{}]", code):
        chunk = code[start : m.end()]
        leading = len(chunk) - len(chunk.lstrip())
        yield code[: start + leading].count("\n") + 1, chunk
        start = m.end()


def census():
    found = {k: [] for k in ("manager_calls", "singletons", "static_mutable", "hooks",
                             "test_entries", "registry_keys")}
    for p in sources({".cpp", ".hpp"}):
        rel = p.relative_to(ROOT)
        text = strip_comments(p.read_text())
        for n, line in enumerate(text.splitlines(), 1):
            for _ in re.finditer(r"GameManager::instance\(\)", line):
                found["manager_calls"].append(f"{rel}:{n}")
            for m in re.finditer(r"Registry::(?:get|set)(?:Int|Float|String)\(\s*\"([^\"]+)\"", line):
                found["registry_keys"].append(f"{rel}:{n}: {m.group(1)}")
    for p in sources({".hpp"}):
        rel = p.relative_to(ROOT)
        for line, stmt in statements(p):
            s = " ".join(stmt.split())
            if not s.startswith("static ") and " static " not in f" {s}":
                continue
            decl = s[s.index("static"):]
            if re.search(r"\b(instance|current)\s*(\(\s*\)|;)", decl) and "static" in decl:
                found["singletons"].append(f"{rel}:{line}: {decl}")
            if re.search(r"\w+(ForTests|ForTesting)\s*\(", decl):
                found["test_entries"].append(f"{rel}:{line}: {decl}")
            if re.match(r"static (constexpr|const\b|inline constexpr|_assert)", decl):
                continue
            # A name followed by '(' before any '=' declares a function (hooks have lost their
            # template arguments above, so they have no parenthesis).
            if re.search(r"^[^=(]*\w\s*\(", decl):
                continue
            if not decl.endswith(";"):
                continue
            found["static_mutable"].append(f"{rel}:{line}: {decl}")
            if decl.startswith("static std::function"):
                found["hooks"].append(f"{rel}:{line}: {decl}")
    return found


def main():
    found = census()
    files = sorted({c.split(":")[0] for c in found["manager_calls"]})
    keys = sorted({k.rsplit(": ", 1)[1] for k in found["registry_keys"]})
    print(f"GameManager::instance() calls   {len(found['manager_calls'])} in {len(files)} files")
    print(f"singleton accessors             {len(found['singletons'])}")
    print(f"static mutable variables (hpp)  {len(found['static_mutable'])}")
    print(f"  of which std::function hooks  {len(found['hooks'])}")
    print(f"test-only entry points (hpp)    {len(found['test_entries'])}")
    print(f"Registry string keys            {len(keys)} ({', '.join(keys)})"
          f" at {len(found['registry_keys'])} places")
    if "--list" in sys.argv:
        for name, places in found.items():
            print(f"\n[{name}]")
            for place in places:
                print("  " + place)


if __name__ == "__main__":
    main()
