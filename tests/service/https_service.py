#!/usr/bin/env python3
"""The local HTTPS service of the tests: it stands in for the maker's web site,
its update server and the browser vendor's download server, all of which the
sandbox maps to 127.0.0.1. Every request is recorded as one JSON line, with
what really went over the wire (method, headers, body, the TLS suites the
client offered)."""

import argparse
import json
import ssl
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Recorder:
    def __init__(self, path):
        self._path = path
        self._lock = threading.Lock()

    def record(self, entry):
        with self._lock, open(self._path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry, ensure_ascii=False) + "\n")


def offered_suites(connection):
    shared = connection.shared_ciphers() or []
    return [name for name, _protocol, _bits in shared]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QvTestService/1"

    def log_message(self, *args):
        pass

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _record(self, body):
        form = None
        if self.headers.get("Content-Type", "").startswith("application/x-www-form-urlencoded"):
            # The fields as a standard form decoder reads them.
            form = urllib.parse.parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True)
        self.server.recorder.record({
            "method": self.command,
            "host": self.headers.get("Host", ""),
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
            "form": form,
            "suites": offered_suites(self.connection),
        })

    def _reply(self, status, headers=(), body=b""):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def _route(self):
        body = self._body()
        self._record(body)
        route = ROUTES.get(self.path.split("?", 1)[0])
        if route is None:
            self._reply(404, [("Content-Type", "text/plain")], b"not found\n")
            return
        route(self, body)

    do_GET = _route
    do_POST = _route
    do_HEAD = _route


def healthz(handler, _body):
    handler._reply(200, [("Content-Type", "text/plain")], b"ok\n")


# Routes by path; later parts of the test suite add theirs here.
ROUTES = {
    "/healthz": healthz,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    # Accept whatever the client offers, so that the record shows its list.
    context.set_ciphers("ALL:@SECLEVEL=0")
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.recorder = Recorder(args.log)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
