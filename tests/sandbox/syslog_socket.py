#!/usr/bin/python3
"""The sandbox's syslog: receives on a datagram socket (/dev/log) and writes
each message, one a line, to a file. pkexec reports there what it runs as
root; the tests read that record.

    syslog_socket.py SOCKET FILE
"""
import os
import socket
import sys


def main():
    path, record = sys.argv[1:]
    server = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    server.bind(path)
    os.chmod(path, 0o666)
    with open(record, "ab", buffering=0) as out:
        os.chmod(record, 0o644)
        while True:
            message = server.recv(65536).rstrip(b"\n")
            out.write(message.replace(b"\n", b" ") + b"\n")


if __name__ == "__main__":
    main()
