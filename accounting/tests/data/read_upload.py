#!/usr/bin/env python3
"""Reads one request written by upload_server.py with the email package's
multipart parser.

  read_upload.py REQ RECORD_OUT   prints path=, type=, fname=, fsize=,
      file_name=, file_filename=, file_length= lines and writes the file
      part's bytes to RECORD_OUT
"""
import email
import email.policy
import sys

raw = open(sys.argv[1], "rb").read()
first, rest = raw.split(b"\n", 1)
print("path=" + first.decode().split(" ", 1)[1])
msg = email.message_from_bytes(rest, policy=email.policy.HTTP)
print("type=" + msg.get_content_type())
for part in msg.iter_parts():
    name = part.get_param("name", header="content-disposition")
    if name in ("fname", "fsize"):
        print("%s=%s" % (name, part.get_payload(decode=True).decode()))
    else:
        data = part.get_payload(decode=True)
        print("file_name=" + name)
        print("file_filename=" + part.get_param("filename", header="content-disposition"))
        print("file_length=" + part.get("Content-Length", ""))
        print("file_bytes=%d" % len(data))
        open(sys.argv[2], "wb").write(data)
