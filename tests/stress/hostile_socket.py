#!/usr/bin/env python3
"""A Unix socket server that misbehaves, for the launcher's display and bus
connections:

    hostile_socket.py MODE PATH

  silent   accepts every connection and never answers (keeps reading);
  close    accepts and closes each connection at once;
  garbage  accepts, answers anything with bytes no protocol accepts, and
           keeps the connection open.

Creates the socket at PATH (replacing nothing; a PATH starting with "@" is
an abstract socket, as X servers also listen on) and runs until killed."""
import os
import select
import socket
import sys

mode, path = sys.argv[1], sys.argv[2]
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind("\0" + path[1:] if path.startswith("@") else path)
server.listen(64)
clients = []
# Wayland clients speak first, D-Bus clients too; garbage also goes out
# unasked, so a client waiting for the server's greeting gets it.
GARBAGE = bytes(range(256)) * 4
while True:
    readable, _, _ = select.select([server] + clients, [], [])
    for s in readable:
        if s is server:
            conn, _ = server.accept()
            if mode == "close":
                conn.close()
                continue
            clients.append(conn)
            if mode == "garbage":
                try:
                    conn.sendall(GARBAGE)
                except OSError:
                    pass
            continue
        try:
            data = s.recv(4096)
        except OSError:
            data = b""
        if not data:
            clients.remove(s)
            s.close()
        elif mode == "garbage":
            try:
                s.sendall(GARBAGE)
            except OSError:
                pass
