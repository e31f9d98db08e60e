#!/usr/bin/env python3
"""Prints the hub's fifteen component class ids in the order a byte-wise
comparison of their in-memory form (uuid's bytes_le) gives, one a line, with
the kind after a blank."""
import uuid

IDS = [
    ("FEB8BD87-4CD7-42F7-8067-CDE0FB981D20", 1),
    ("157F300A-2EB2-4633-882E-6DA366280A1C", 1),
    ("9B60FAE3-F3F1-4644-AC8E-60DFDE5ECDD6", 1),
    ("94D1E0E8-208D-4EFA-A520-AC36B8BB87C9", 1),
    ("070D83A7-D84F-4843-92A3-07E357FEA732", 1),
    ("E05F3461-9993-43E5-8AA9-7587EC565D1C", 1),
    ("753F6CAD-2444-40D5-AA95-6259FA21E51E", 1),
    ("0A65CA79-F227-41AA-B4EC-17895F1495C1", 2),
    ("9B28E654-7391-4F73-A9BD-B90362D1E350", 2),
    ("2E25B635-8222-4C2D-8242-9CB3E5DD1447", 2),
    ("9C4546E3-5A15-4075-8A17-451AD91991B9", 2),
    ("DD026703-32EE-492B-B23F-EA60409CF779", 3),
    ("97CD876E-4884-4375-86D3-ABAB1DCF72FD", 3),
    ("277337DE-824F-4306-B29C-D4B9FE1A98BB", 3),
    ("5B1F4BD0-FBDF-4F72-8765-1DDFFE19020C", 3),
]

for text, kind in sorted(IDS, key=lambda row: uuid.UUID(row[0]).bytes_le):
    print("{%s} %d" % (str(uuid.UUID(text)).upper(), kind))
