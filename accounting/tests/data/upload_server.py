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
"""
import http.server
import os
import ssl
import sys

out, status, body = sys.argv[1], int(sys.argv[2]), sys.argv[3]
body = b"" if body == "-" else body.encode()
count = [0]
probes = [0]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        if not data:
            probes[0] += 1
            name = "%d.probe" % probes[0]
        else:
            count[0] += 1
            name = "%d.req" % count[0]
        with open(os.path.join(out, name), "wb") as f:
            f.write(("%s %s\n" % (self.command, self.path)).encode())
            f.write(bytes(self.headers))
            f.write(data)
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


try:
    server = http.server.HTTPServer(("127.0.0.1", int(os.environ.get("UPLOAD_PORT", "0"))), Handler)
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
