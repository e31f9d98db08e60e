#!/usr/bin/env python3
"""Writes a client machine's configuration file as its installation would:
an INI file with one section per printer.

  client_config.py FILE SECTION KEY=VALUE [KEY=VALUE ...] [-- SECTION KEY=VALUE ...]
  client_config.py FILE --garbage     (bytes that are no INI file at all)
"""
import configparser
import sys


def main(argv):
    path = argv[1]
    if argv[2:] == ["--garbage"]:
        with open(path, "wb") as f:
            f.write(bytes(range(256)) * 4)
        return 0
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys as given
    section = None
    for word in argv[2:]:
        if word == "--":
            section = None
        elif section is None:
            section = word
            parser.add_section(section)
        else:
            key, _, value = word.partition("=")
            parser.set(section, key, value)
    with open(path, "w", encoding="cp1252") as f:
        parser.write(f)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
