#!/usr/bin/env python3
"""A TCP relay that breaks connections the way an unreliable office link
does: each --pair LISTEN:TARGET accepts on 127.0.0.1:LISTEN and relays,
bytes unchanged (TLS passes through), to 127.0.0.1:TARGET. The cuts file
(--cuts, a JSON list of byte counts, read anew for each connection) gives
the connections in the order they come: the first takes the file's first
number and is reset after that many bytes from the server, and the number
leaves the file; a connection that finds the list empty is relayed whole."""

import argparse
import json
import socket
import struct
import threading

BUFFER = 1 << 18


class Cuts:
    def __init__(self, path):
        self._path = path
        self._lock = threading.Lock()

    def take(self):
        """The next connection's cut, or None."""
        with self._lock:
            try:
                with open(self._path, encoding="utf-8") as cuts:
                    pending = json.load(cuts)
            except (OSError, ValueError):
                return None
            if not pending:
                return None
            with open(self._path, "w", encoding="utf-8") as cuts:
                json.dump(pending[1:], cuts)
            return int(pending[0])


def pump(source, sink, limit=None):
    """Copies until the source ends, or until `limit` bytes when one is
    set; True when it stopped at the limit."""
    sent = 0
    try:
        while limit is None or sent < limit:
            data = source.recv(BUFFER if limit is None else min(BUFFER, limit - sent))
            if not data:
                break
            sink.sendall(data)
            sent += len(data)
    except OSError:
        pass
    if limit is not None and sent >= limit:
        return True
    try:
        sink.shutdown(socket.SHUT_WR)
    except OSError:
        pass
    return False


def relay(client, target, cuts):
    try:
        server = socket.create_connection(("127.0.0.1", target))
    except OSError:
        client.close()
        return
    peers = (client, server)
    upstream = threading.Thread(target=pump, args=(client, server), daemon=True)
    upstream.start()
    if pump(server, client, cuts.take()):
        # Reset, as a dropped link or a gateway's timeout does: closing
        # with no linger sends a reset, and the other direction's reader
        # wakes without a byte sent.
        for peer in peers:
            peer.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            try:
                peer.shutdown(socket.SHUT_RD)
            except OSError:
                pass
    upstream.join()
    for peer in peers:
        peer.close()


def serve(listener, target, cuts):
    while True:
        client, _ = listener.accept()
        threading.Thread(target=relay, args=(client, target, cuts), daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cuts", required=True)
    parser.add_argument("--pair", action="append", required=True, help="LISTEN:TARGET")
    args = parser.parse_args()
    cuts = Cuts(args.cuts)
    threads = []
    for pair in args.pair:
        port, target = (int(part) for part in pair.split(":"))
        listener = socket.create_server(("127.0.0.1", port))
        thread = threading.Thread(target=serve, args=(listener, target, cuts), daemon=True)
        thread.start()
        threads.append(thread)
    print("ready", flush=True)
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    main()
