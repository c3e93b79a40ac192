#!/usr/bin/env python3
"""A Unix socket server that misbehaves, for the launcher's display and bus
connections:

    hostile_socket.py MODE PATH

  silent   accepts every connection and never answers (keeps reading);
  close    accepts and closes each connection at once;
  garbage  accepts, answers anything with bytes no protocol accepts, and
           keeps the connection open;
  seat-once  answers the first connection as a Wayland compositor with a
           seat would answer the registry and its round trips, then stays
           silent on every later connection.
  refuse   binds the name and never listens: it is taken, and every
           connection is refused, as where no server runs.

Creates the socket at PATH (replacing nothing; a PATH starting with "@" is
an abstract socket, as X servers also listen on), prints "ready" once it
holds the name (a name already taken ends it with an error), and runs until
killed."""
import os
import select
import signal
import socket
import struct
import sys

mode, path = sys.argv[1], sys.argv[2]
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind("\0" + path[1:] if path.startswith("@") else path)
if mode != "refuse":
    server.listen(64)
print("ready", flush=True)
if mode == "refuse":
    while True:
        signal.pause()
clients = []
# Wayland clients speak first, D-Bus clients too; garbage also goes out
# unasked, so a client waiting for the server's greeting gets it.
GARBAGE = bytes(range(256)) * 4
answered = None  # seat-once: the one connection that gets answers
pending = {}


def wayland_message(obj, opcode, args=b""):
    return struct.pack("<II", obj, (8 + len(args)) << 16 | opcode) + args


def wayland_answers(data):
    """The events a compositor with only a seat sends for the requests in
    data: wl_display.get_registry gets the seat announced, wl_display.sync
    its callback's done and the id's deletion."""
    out = b""
    while len(data) >= 8:
        obj, word = struct.unpack_from("<II", data)
        size, opcode = word >> 16, word & 0xFFFF
        if size < 8 or len(data) < size:
            break
        if obj == 1 and size >= 12:
            new_id = struct.unpack_from("<I", data, 8)[0]
            if opcode == 1:
                name = b"wl_seat\0"
                out += wayland_message(new_id, 0, struct.pack("<I", 1) + struct.pack("<I", len(name)) + name +
                                       struct.pack("<I", 1))
            elif opcode == 0:
                out += wayland_message(new_id, 0, struct.pack("<I", 1))
                out += wayland_message(1, 1, struct.pack("<I", new_id))
        data = data[size:]
    return out, data
while True:
    readable, _, _ = select.select([server] + clients, [], [])
    for s in readable:
        if s is server:
            conn, _ = server.accept()
            if mode == "close":
                conn.close()
                continue
            clients.append(conn)
            if mode == "seat-once" and answered is None:
                answered = conn
                pending[conn] = b""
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
        elif s is answered:
            out, pending[s] = wayland_answers(pending[s] + data)
            try:
                s.sendall(out)
            except OSError:
                pass
