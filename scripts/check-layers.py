#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the program's include graph is a clean stack of layers.

A unit is a source file and its header taken together (Foo.h and Foo.cpp are one unit).
Every quoted include inside src/ is an arrow from the including unit to the included one.
The layers, lowest first:

    platform   src/platform
    driver     src/driver
    engine     src/engine
    pages      src/pages, src/survey, src/profiles, src/monitor, src/settings
    app        src/app

An arrow that runs from a lower layer to a higher one is an upward include; a set of units
that reach each other through arrows is a cycle. The script lists both and exits with 1 when
there is any, else 0.

    scripts/check-layers.py [--root DIR] [--dot FILE]

--dot writes the unit graph in Graphviz form (render with `dot -Tsvg FILE`).
"""

import argparse
import os
import re
import sys

LAYERS = ["platform", "driver", "engine", "pages", "app"]
LAYER_OF_FOLDER = {
    "platform": "platform",
    "driver": "driver",
    "engine": "engine",
    "pages": "pages",
    "survey": "pages",
    "profiles": "pages",
    "monitor": "pages",
    "settings": "pages",
    "app": "app",
}
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def unit_of(path):
    """The unit name of a file below src/: its path without the suffix."""
    return os.path.splitext(path)[0]


def layer_of(unit):
    folder = unit.split("/", 1)[0]
    return LAYER_OF_FOLDER.get(folder)


def read_graph(src_root):
    """Maps every unit to the set of units it includes (inside src/ only)."""
    graph = {}
    for folder, _, files in os.walk(src_root):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src_root).replace(os.sep, "/")
            unit = unit_of(rel)
            arrows = graph.setdefault(unit, set())
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = resolve(src_root, os.path.dirname(rel), match.group(1))
                    if target is not None and unit_of(target) != unit:
                        arrows.add(unit_of(target))
    return graph


def resolve(src_root, folder, included):
    """The included file relative to src/, or None for generated and outside files."""
    for candidate in (included, os.path.join(folder, included)):
        candidate = os.path.normpath(candidate).replace(os.sep, "/")
        if os.path.isfile(os.path.join(src_root, candidate)):
            return candidate
    return None


def upward_arrows(graph):
    found = []
    for unit, targets in sorted(graph.items()):
        own = layer_of(unit)
        for target in sorted(targets):
            other = layer_of(target)
            if own is None or other is None:
                continue
            if LAYERS.index(other) > LAYERS.index(own):
                found.append((unit, target))
    return found


def cycles(graph):
    """Strongly connected components of more than one unit (Tarjan, iterative)."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    components = []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            unit, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                elif child in on_stack:
                    low[unit] = min(low[unit], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[unit])
            if low[unit] == index[unit]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == unit:
                        break
                if len(component) > 1:
                    components.append(sorted(component))
    return components


def write_dot(graph, path, upward):
    upward = set(upward)
    with open(path, "w", encoding="utf-8") as f:
        f.write("digraph includes {\n  rankdir=BT;\n  node [shape=box, fontsize=10];\n")
        for layer in LAYERS:
            f.write(f'  subgraph "cluster_{layer}" {{\n    label="{layer}";\n')
            for unit in sorted(u for u in graph if layer_of(u) == layer):
                f.write(f'    "{unit}";\n')
            f.write("  }\n")
        for unit, targets in sorted(graph.items()):
            for target in sorted(targets):
                style = ' [color=red, penwidth=2]' if (unit, target) in upward else ""
                f.write(f'  "{unit}" -> "{target}"{style};\n')
        f.write("}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    default_root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    parser.add_argument("--root", default=default_root, help="the src folder")
    parser.add_argument("--dot", help="write the unit graph in Graphviz form to this file")
    args = parser.parse_args()

    graph = read_graph(os.path.normpath(args.root))
    unplaced = sorted(u for u in graph if layer_of(u) is None)
    upward = upward_arrows(graph)
    circles = cycles(graph)
    if args.dot:
        write_dot(graph, args.dot, upward)

    arrows = sum(len(t) for t in graph.values())
    print(f"{len(graph)} units, {arrows} include arrows")
    for unit in unplaced:
        print(f"unit outside every layer: {unit}")
    print(f"upward includes: {len(upward)}")
    for unit, target in upward:
        print(f"  {unit} ({layer_of(unit)}) -> {target} ({layer_of(target)})")
    print(f"cycles: {len(circles)}")
    for component in circles:
        print("  " + " <-> ".join(component))
    return 1 if upward or circles or unplaced else 0


if __name__ == "__main__":
    sys.exit(main())
