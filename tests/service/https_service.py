#!/usr/bin/env python3
"""The local HTTPS service of the tests: it stands in for the maker's web site,
its update server and the browser vendor's download server, all of which the
sandbox maps to 127.0.0.1. Every request is recorded as one JSON line, with
what really went over the wire (method, headers, body, the TLS suites the
client offered, and the address it came from: a proxy's own).

A routes file (--routes, read anew for each request) answers a path as
another path and query would be answered:
  {"/products/csp/downloads/v1/getlink": {"query": {"status": "500"}},
   "/get/falkett/linux/amd64/deb": {"path": "/demo/falkett.deb"}}
so that a test chooses what the wizard's fixed addresses answer."""

import argparse
import email.utils
import gzip
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import demo_manifest  # noqa: E402  (found through the path above)

DEMO = demo_manifest.load()


class Recorder:
    def __init__(self, path):
        self._path = path
        self._lock = threading.Lock()

    def record(self, entry):
        with self._lock, open(self._path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry, ensure_ascii=False) + "\n")


HANDSHAKE, CLIENT_HELLO = 22, 1


def suite_names(context):
    """OpenSSL's names of the suites the context knows, by their code."""
    return {cipher["id"] & 0xFFFF: cipher["name"] for cipher in context.get_ciphers()}


def client_hello_suites(message, names):
    """The suites a ClientHello handshake message offers, by name, in order."""
    body = message[4:]  # after the message type and its length
    at = 2 + 32  # the client's version and random
    at += 1 + body[at]  # the session id
    length = int.from_bytes(body[at:at + 2], "big")
    codes = body[at + 2:at + 2 + length]
    offered = (int.from_bytes(codes[i:i + 2], "big") for i in range(0, len(codes), 2))
    return [names[code] for code in offered if code in names]


def offered_suites(connection):
    # Read off the client's own ClientHello: what OpenSSL reports as shared
    # differs between its versions.
    return getattr(connection, "offered_suites", [])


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
            "peer": self.client_address[0],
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

    def _rewrite(self):
        """Applies the routes file to the request's path."""
        path = self.path.split("?", 1)[0]
        try:
            with open(self.server.routes, encoding="utf-8") as routes:
                route = json.load(routes).get(path)
        except (OSError, ValueError):
            route = None
        if route is None:
            return
        self.path = route.get("path", path)
        if route.get("query"):
            self.path += "?" + urllib.parse.urlencode(route["query"])

    def _route(self):
        body = self._body()
        self._record(body)
        self._rewrite()
        path = self.path.split("?", 1)[0]
        route = next((handler for prefix, handler in ROUTES.items()
                      if path == prefix or (prefix.endswith("/") and path.startswith(prefix))), None)
        if route is None:
            self._reply(404, [("Content-Type", "text/plain")], b"not found\n")
            return
        route(self, body)

    do_GET = _route
    do_POST = _route
    do_HEAD = _route


def healthz(handler, _body):
    handler._reply(200, [("Content-Type", "text/plain")], b"ok\n")


def query(handler):
    return dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(handler.path).query, keep_blank_values=True))


def wire(text):
    """A header's text as the bytes of its UTF-8, as servers send other
    scripts (http.server writes headers in Latin-1)."""
    return text.encode("utf-8").decode("latin-1")


def getlink(handler, _body):
    """The download service: 204 with the distribution's version, its
    verification command and the archive's address. Query parameters change
    the answer: status, version, signature, link, nolink, delay (seconds),
    body (a body of that many bytes, or "endless")."""
    q = query(handler)
    time.sleep(float(q.get("delay", "0")))
    archive = DEMO["archive"]
    headers = [("Version", wire(q.get("version", DEMO["version"]))),
               ("Signature", wire(q.get("signature", 'qvverify -check "%s"' % archive)))]
    if "nolink" not in q:
        link = "https://%s%s%s" % (os.environ["QV_HOST_SITE"], DEMO["routes"]["files"], archive)
        headers.append(("Download-Link", q.get("link", link)))
    status = int(q.get("status", "204"))
    if "body" in q:
        long_body(handler, status, headers, q["body"])
    else:
        handler._reply(status, headers)


def long_body(handler, status, headers, size):
    """Answers with a body of `size` bytes ("endless": chunked, without an
    end), sent until it is all sent or the client goes."""
    endless = size == "endless"
    handler.send_response(status)
    for name, value in headers:
        handler.send_header(name, value)
    handler.send_header(*(("Transfer-Encoding", "chunked") if endless else ("Content-Length", size)))
    handler.end_headers()
    piece = b"x" * 65536
    left = None if endless else int(size)
    try:
        while left is None or left > 0:
            part = piece if left is None else piece[:left]
            handler.wfile.write(b"%x\r\n%s\r\n" % (len(part), part) if endless else part)
            left = None if left is None else left - len(part)
    except OSError:
        handler.close_connection = True


def content(size):
    """The bytes of a served file: a pattern that no truncation or shift
    can reproduce."""
    pattern = bytes(i % 251 for i in range(251))
    whole, rest = divmod(size, len(pattern))
    return pattern * whole + pattern[:rest]


def files(handler, _body):
    """A file of `size` bytes (default 65536) behind a link, sent as send()
    is asked to; redirect=ADDRESS answers with a redirect instead. etag=TAG
    names the file's version, modified=DATE its date ("now": the answer's
    time); rangestatus=CODE answers a request for a range with that status
    (416: as a server whose file shrank would), ranges=1 with its part (see
    rest())."""
    q = query(handler)
    size = int(q.get("size", "65536"))
    if "redirect" in q:
        handler._reply(int(q.get("status", "302")), [("Location", q["redirect"])])
        return
    if "rangestatus" in q and "Range" in handler.headers:
        handler._reply(int(q["rangestatus"]), [("Content-Range", "bytes */%d" % size)])
        return
    headers = [("ETag", '"%s"' % q["etag"])] if "etag" in q else []
    if "modified" in q:
        now = email.utils.formatdate(usegmt=True)
        headers.append(("Last-Modified", now if q["modified"] == "now" else q["modified"]))
    if "ranges" in q and "Range" in handler.headers:
        rest(handler, content(size), q, headers)
        return
    send(handler, content(size), q, headers)


def rest(handler, body, q, headers):
    """Answers a request for the rest of a file with 206 and the part from
    the first byte it names, whatever its If-Range. rangeshort=N ends the
    part N bytes before the file does; rangelength=N sends N bytes more (or
    fewer) than the part holds, declared so. The part is sent as send() is
    asked to by the parameters named with "rest." before them
    (rest.chunked=1)."""
    first = int(handler.headers["Range"].split("=", 1)[1].split("-", 1)[0])
    last = len(body) - 1 - int(q.get("rangeshort", "0"))
    part = body[first:last + 1]
    more = int(q.get("rangelength", "0"))
    part = part[:len(part) + more] if more < 0 else part + bytes(more)
    asked = {name[len("rest."):]: value for name, value in q.items()
             if name.startswith("rest.")}
    asked["status"] = "206"
    send(handler, part, asked, headers + [("Content-Range", "bytes %d-%d/%d" % (first, last, len(body)))])


def send(handler, body, q, headers=()):
    """Sends a file's body as the query asks. Parameters: declare
    (Content-Length sent, default the body's), nolength (the body ends where
    the connection does), chunked (sent in chunks), disposition
    (Content-Disposition), status, drop (bytes sent before the connection
    drops, without TLS's close_notify unless notify is given), delay (seconds
    before each 64 KiB), gzip (when the client accepts it; gzip=force:
    whatever it accepts)."""
    status = int(q.get("status", "200"))
    handler.send_response(status)
    handler.send_header("Content-Type", "application/octet-stream")
    for name, value in headers:
        handler.send_header(name, value)
    if "disposition" in q:
        # Sent as UTF-8 bytes, as servers do with names in other scripts.
        handler.send_header("Content-Disposition", wire(q["disposition"]))
    accepts = "gzip" in handler.headers.get("Accept-Encoding", "")
    if "gzip" in q and (accepts or q["gzip"] == "force"):
        body = gzip.compress(body)
        handler.send_header("Content-Encoding", "gzip")
    chunked = "chunked" in q
    if "nolength" in q or "declare" in q:
        # The end of what is sent is where the connection ends.
        handler.send_header("Connection", "close")
        handler.close_connection = True
    if chunked:
        handler.send_header("Transfer-Encoding", "chunked")
    elif "nolength" not in q:
        handler.send_header("Content-Length", q.get("declare", str(len(body))))
    handler.end_headers()
    if handler.command == "HEAD":
        return
    limit = int(q.get("drop", len(body)))
    delay = float(q.get("delay", "0"))
    for start in range(0, min(limit, len(body)), 65536):
        if delay:
            time.sleep(delay)
        part = body[start:min(start + 65536, limit)]
        handler.wfile.write(b"%x\r\n%s\r\n" % (len(part), part) if chunked else part)
    cut = limit < len(body)
    if chunked and not cut:
        handler.wfile.write(b"0\r\n\r\n")
    if cut or handler.close_connection:
        # A body that ends with the connection ends in TLS's close_notify;
        # a cut does not, unless asked to.
        close(handler, notify=not cut or "notify" in q)


def close(handler, notify):
    """Ends the connection, with or without TLS's close_notify."""
    handler.wfile.flush()
    handler.close_connection = True
    sock = handler.connection
    if notify:
        try:
            sock = sock.unwrap()
        except (OSError, ValueError):
            # The client may close its side before answering the notify.
            pass
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


def test_page(handler, _body):
    """The plug-in test page that the wizard opens at the end of a run."""
    title = DEMO["test_page_title"]
    page = ("<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>%s</title></head>"
            "<body><h1>%s</h1></body></html>\n" % (title, title)).encode("utf-8")
    handler._reply(200, [("Content-Type", "text/html; charset=utf-8")], page)


def demo(handler, _body):
    """Files of the demo distribution from --files, sent as send() is asked
    to (a route may cut one short)."""
    name = urllib.parse.unquote(urllib.parse.urlsplit(handler.path).path[len(DEMO["routes"]["demo"]):])
    path = os.path.join(handler.server.files, os.path.basename(name))
    if not handler.server.files or not name or not os.path.isfile(path):
        handler._reply(404, [("Content-Type", "text/plain")], b"not found\n")
        return
    with open(path, "rb") as served:
        body = served.read()
    send(handler, body, query(handler),
         [("Content-Disposition", 'attachment; filename="%s"' % os.path.basename(path))])


# Routes by path prefix.
ROUTES = {
    DEMO["routes"]["health"]: healthz,
    DEMO["routes"]["link"]: getlink,
    DEMO["routes"]["files"]: files,
    DEMO["routes"]["test_page"]: test_page,
    DEMO["routes"]["demo"]: demo,
}


def serve(port, cert, key, recorder, files, routes):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    # Accept whatever the client offers, so that the record shows its list.
    context.set_ciphers("ALL:@SECLEVEL=0")
    names = suite_names(context)

    def on_message(connection, direction, _version, content_type, message_type, data):
        if direction == "read" and content_type == HANDSHAKE and message_type == CLIENT_HELLO:
            connection.offered_suites = client_hello_suites(data, names)

    context._msg_callback = on_message
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.recorder = recorder
    server.files = files
    server.routes = routes
    server.socket = context.wrap_socket(server.socket, server_side=True)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return thread


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--listen", action="append", required=True, metavar="PORT:CERT:KEY",
                        help="a port and the certificate it answers with")
    parser.add_argument("--log", required=True)
    parser.add_argument("--files", default="", help="directory served under /demo/")
    parser.add_argument("--routes", default="", help="JSON file of paths answered as other paths")
    args = parser.parse_args()

    recorder = Recorder(args.log)
    threads = []
    for listen in args.listen:
        port, cert, key = listen.split(":", 2)
        threads.append(serve(int(port), cert, key, recorder, args.files, args.routes))
    print("ready", flush=True)
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    sys.exit(main())
