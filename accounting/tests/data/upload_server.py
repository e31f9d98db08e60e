#!/usr/bin/env python3
"""A small upload server on 127.0.0.1 for the accounting tests.

  upload_server.py OUTDIR STATUS BODY [CERT KEY]
      prints "PORT PID" and serves until killed; each POST is written to
      OUTDIR/<n>.req (the request line, headers and body as received) and
      answered with STATUS and BODY ("-" for an empty body).
"""
import http.server
import os
import ssl
import sys

out, status, body = sys.argv[1], int(sys.argv[2]), sys.argv[3]
body = b"" if body == "-" else body.encode()
count = [0]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        count[0] += 1
        with open(os.path.join(out, "%d.req" % count[0]), "wb") as f:
            f.write(("%s %s\n" % (self.command, self.path)).encode())
            f.write(bytes(self.headers))
            f.write(data)
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) > 5:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[4], sys.argv[5])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], os.getpid(), flush=True)
server.serve_forever()
