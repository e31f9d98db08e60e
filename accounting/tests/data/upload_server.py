#!/usr/bin/env python3
"""A small upload server on 127.0.0.1 for the accounting tests.

  upload_server.py OUTDIR STATUS BODY [CERT KEY [CLIENT_CA]]
      prints "PORT PID" and serves until killed; each POST is written to
      OUTDIR/<n>.req (the request line, headers and body as received) and
      answered with STATUS and BODY ("-" for an empty body). A POST without
      a body (a secure upload's probe) is answered the same way and counted
      in OUTDIR/<n>.probe instead. With CERT and KEY it speaks TLS; with
      CLIENT_CA it also insists on a client certificate from that authority.
      UPLOAD_PORT in the environment picks the port (default: any free one);
      when it cannot be bound the server prints "0 PID" and ends.
      UPLOAD_DELAY (seconds) holds every answer back that long; the
      requests are served side by side, so two clients overlap.
      UPLOAD_LOCATION adds a Location header to every answer (a redirect
      with STATUS 307). UPLOAD_PATH_STATUS "PATH=STATUS,..." answers the
      POSTs to those paths with their own status.
"""
import http.server
import os
import ssl
import sys
import threading
import time

out, status, body = sys.argv[1], int(sys.argv[2]), sys.argv[3]
body = b"" if body == "-" else body.encode()
count = [0]
probes = [0]
lock = threading.Lock()
delay = float(os.environ.get("UPLOAD_DELAY", "0"))
location = os.environ.get("UPLOAD_LOCATION", "")
by_path = dict((p.split("=")[0], int(p.split("=")[1]))
               for p in os.environ.get("UPLOAD_PATH_STATUS", "").split(",") if "=" in p)


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        with lock:
            if not data:
                probes[0] += 1
                name = "%d.probe" % probes[0]
            else:
                count[0] += 1
                name = "%d.req" % count[0]
            # Written under another name and renamed, so a file counted by
            # the test is whole.
            final = os.path.join(out, name)
            with open(final + ".part", "wb") as f:
                f.write(("%s %s\n" % (self.command, self.path)).encode())
                f.write(bytes(self.headers))
                f.write(data)
            os.rename(final + ".part", final)
        if delay:
            time.sleep(delay)
        self.send_response(by_path.get(self.path, status))
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


try:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(os.environ.get("UPLOAD_PORT", "0"))), Handler)
except OSError:
    print(0, os.getpid(), flush=True)
    sys.exit(0)
if len(sys.argv) > 5:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[4], sys.argv[5])
    if len(sys.argv) > 6:
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(sys.argv[6])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], os.getpid(), flush=True)
server.serve_forever()
