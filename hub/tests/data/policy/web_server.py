# A small web server for the download tests: one loopback port that speaks
# both http and https (TLS is told by the first byte a client sends), files
# from a folder, and a few answers the tests need. Every request is logged
# ("<scheme> <request line>\t<user agent>") before it is answered.
#   web_server.py DOCROOT CERT KEY LOG
# Prints "<pid> <port>" once it listens.
import os, socket, socketserver, ssl, sys, threading, time
from http.server import BaseHTTPRequestHandler

docroot, cert, key, logpath = sys.argv[1:5]
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
log_lock = threading.Lock()
never = threading.Event()


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def get_request(self):
        sock, addr = self.socket.accept()
        sock.settimeout(5)
        first = sock.recv(1, socket.MSG_PEEK)
        if first == b"\x16":
            sock = ctx.wrap_socket(sock, server_side=True)
            sock.secure = True
        sock.settimeout(None)
        return sock, addr

    def handle_error(self, request, client_address):
        pass


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", extra=()):
        self.send_response(code)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        secure = isinstance(self.connection, ssl.SSLSocket)
        with log_lock, open(logpath, "a") as log:
            log.write("%s %s\t%s\n" % ("https" if secure else "http", self.requestline,
                                        self.headers.get("User-Agent", "")))
        path = self.path.split("?", 1)[0]
        port = self.server.server_address[1]
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            return self.answer(code, b"status %d" % code)
        if path == "/slow":
            never.wait()
            return
        if path.startswith("/to-http/"):
            return self.answer(302, extra=[("Location", "http://127.0.0.1:%d/%s" % (port, path[len("/to-http/"):]))])
        if path.startswith("/to-https/"):
            return self.answer(302, extra=[("Location", "https://127.0.0.1:%d/%s" % (port, path[len("/to-https/"):]))])
        if path.startswith("/trickle/"):
            # "/trickle/COUNT/GAP_MS": COUNT body bytes, one each GAP_MS.
            count, gap = (int(x) for x in path[len("/trickle/"):].split("/"))
            self.send_response(200)
            self.send_header("Content-Length", str(count))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.flush()
            try:
                for _ in range(count):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(gap / 1000.0)
            except OSError:
                pass
            return
        if path.startswith("/https-only/"):
            if not secure:
                return self.answer(403, b"use https")
            path = "/" + path[len("/https-only/"):]
        name = os.path.join(docroot, path.lstrip("/"))
        if os.path.isfile(name):
            with open(name, "rb") as f:
                return self.answer(200, f.read(), [("Content-Type", "text/xml")])
        self.answer(404, b"not found")


server = Server(("127.0.0.1", 0), Handler)
print(os.getpid(), server.server_address[1], flush=True)
server.serve_forever()
