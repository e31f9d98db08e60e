#!/usr/bin/env python3
"""Prints one line per option of a print-schema document:
feature name|option name|constrained|the psf:Value texts below the option
(comma separated). Exit 1 when the document is not well formed."""
import sys
import xml.etree.ElementTree as ET

PSF = "{http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework}"


def main(path):
    root = ET.parse(path).getroot()
    for feature in root.iter(PSF + "Feature"):
        for option in feature.findall(PSF + "Option"):
            values = [v.text or "" for v in option.iter(PSF + "Value")]
            print("%s|%s|%s|%s" % (feature.get("name"), option.get("name"), option.get("constrained", "-"),
                                   ",".join(values)))


if __name__ == "__main__":
    main(sys.argv[1])
