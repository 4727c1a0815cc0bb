#!/usr/bin/env python3
"""The build's facts as tools and test scripts read them.

cmake/facts.cmake holds the facts that the program, its tools and its tests share (version
text, the game file's folder and name, text region, resource numbers, banner rule, digests);
configuring a build folder writes them to generated/facts.json there. A tool takes them from,
in this order: the file it is given (--facts), $RVK_FACTS (the tests set it to the facts of the
build they test), or the native build of this source tree (build/native/generated/facts.json).

usage: tools/buildfacts.py [--facts FILE] [--shell] [NAME...]
  NAME      print the value of each fact named
  --shell   print every fact as a shell assignment (rvk_region_start=...), for eval
"""

import argparse
import json
import os
import shlex
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT = os.path.join(HERE, "..", "build", "native", "generated", "facts.json")


class missing(Exception):
    pass


def where(path=None):
    """The facts file a tool uses, given its --facts argument (or None)."""
    return path or os.environ.get("RVK_FACTS") or os.path.normpath(DEFAULT)


def load(path=None):
    """The facts as a dict; raises missing with a hint when no build has been configured."""
    path = where(path)
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        raise missing("no build facts at %s: configure a build first (cmake --preset native), "
                      "or name its generated/facts.json with --facts or RVK_FACTS" % path) from None


def loadorexit(path, tool):
    """load() for a tool's main: a missing file ends the tool with the hint."""
    try:
        return load(path)
    except missing as e:
        sys.exit("%s: %s" % (tool, e))


def shellvalue(value):
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, list):
        return " ".join(str(v) for v in value)
    return str(value)


def main():
    ap = argparse.ArgumentParser(description="print the build's facts")
    ap.add_argument("--facts", help="a build's generated/facts.json")
    ap.add_argument("--shell", action="store_true", help="every fact as a shell assignment")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    facts = loadorexit(args.facts, "buildfacts")
    if args.shell:
        for name in sorted(facts):
            print("rvk_%s=%s" % (name, shlex.quote(shellvalue(facts[name]))))
    for name in args.names:
        if name not in facts:
            sys.exit("buildfacts: no fact %r in %s" % (name, where(args.facts)))
        print(shellvalue(facts[name]))


if __name__ == "__main__":
    main()
