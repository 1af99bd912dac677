#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Each program's man page describes the options its --help lists, no more and no fewer,
and has the sections a user looks for.

    man_pages_match_help.py BIN_DIR MAN_SOURCE_DIR

The options of a page are the option words on the item lines of its OPTIONS section
(lines starting with "*-"); the options of --help are every option word it prints.
"""
import os
import re
import subprocess
import sys

PAGES = {"zvconfig": "zvconfig.1.scd", "trelvaned": "trelvaned.8.scd",
         "trelvanectl": "trelvanectl.1.scd"}
SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT", "EXAMPLE")
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def help_options(program):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=60,
                         env=environment, check=False)
    if run.returncode != 0 or not run.stdout.strip():
        raise AssertionError(f"{program} --help: status {run.returncode}, "
                             f"stdout {run.stdout!r}, stderr {run.stderr!r}")
    return set(OPTION.findall(run.stdout))


def page_sections(text):
    sections = {}
    name = None
    for line in text.splitlines():
        if line.startswith("# "):
            name = line[2:].strip()
            sections[name] = []
        elif name is not None:
            sections[name].append(line)
    return sections


def page_options(option_lines):
    options = set()
    for line in option_lines:
        if line.startswith("*-"):
            options.update(OPTION.findall(line.replace("*", " ").replace("_", " ")))
    return options


def main():
    bin_dir, man_dir = sys.argv[1], sys.argv[2]
    faults = []
    for program, page in PAGES.items():
        with open(os.path.join(man_dir, page), encoding="utf-8") as source:
            sections = page_sections(source.read())
        missing = [s for s in SECTIONS if s not in sections]
        if missing:
            faults.append(f"{page}: no section {', '.join(missing)}")
        try:
            listed = help_options(os.path.join(bin_dir, program))
        except (AssertionError, OSError, subprocess.TimeoutExpired) as fault:
            faults.append(str(fault))
            continue
        described = page_options(sections.get("OPTIONS", []))
        if listed - described:
            faults.append(f"{page} lacks what {program} --help lists: "
                          f"{' '.join(sorted(listed - described))}")
        if described - listed:
            faults.append(f"{page} describes what {program} --help does not list: "
                          f"{' '.join(sorted(described - listed))}")
        print(f"{program}: {' '.join(sorted(listed))}")
    for fault in faults:
        print(f"FAIL: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
