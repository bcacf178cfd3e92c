#!/usr/bin/env python3
"""A scripted IMAP server for scripts/bench --hostile: its mailbox holds HUGE messages whose headers are
each one literal of HEADER_BYTES bytes, then one ordinary order message. It answers one connection at a
time on 127.0.0.1 and prints its port on the first line of standard output.

    hostile_imap.py HUGE HEADER_BYTES
"""
import socket
import sys

ORDER = (b"From: Shop <shop@webshop.example>\r\nTo: orders@demo.example\r\nSubject: Order 1\r\n"
         b"Message-ID: <order-1@webshop.example>\r\nDate: Mon, 7 Dec 2026 10:00:00 +0000\r\n"
         b"MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
         b"Order number: 1\r\nCustomer: Anna Mueller\r\nAmount: 12.50\r\n")
ORDER_HEADER = ORDER[:ORDER.index(b"\r\n\r\n") + 4]
FILLER_LINE = b"X-Filler: " + b"x" * 88 + b"\r\n"  # 100 bytes


def literal(data):
    return b"{%d}\r\n" % len(data) + data


def send_huge_header(conn, size):
    conn.sendall(b"{%d}\r\n" % size)
    # A valid start, then filler lines up to the size: the whole literal is never held here.
    start = b"Subject: huge header\r\nMessage-ID: <huge@hostile.example>\r\n"
    conn.sendall(start)
    left = size - len(start)
    block = FILLER_LINE * 10486  # about 1 MiB
    while left > 0:
        piece = block[:left]
        conn.sendall(piece)
        left -= len(piece)


def serve(conn, huge, header_bytes):
    total = huge + 1
    conn.sendall(b"* OK [CAPABILITY IMAP4rev1 UIDPLUS] hostile ready\r\n")
    reader = conn.makefile("rb")
    for raw in reader:
        line = raw.rstrip(b"\r\n")
        tag, _, command = line.partition(b" ")
        upper = command.upper()
        ok = tag + b" OK done\r\n"
        if upper.startswith(b"CAPABILITY"):
            conn.sendall(b"* CAPABILITY IMAP4rev1 UIDPLUS\r\n" + ok)
        elif upper.startswith(b"SELECT"):
            conn.sendall(b"* %d EXISTS\r\n* OK [UIDVALIDITY 1] ok\r\n" % total + ok)
        elif upper.startswith(b"FETCH "):
            # FETCH first:last (UID FLAGS BODY.PEEK[HEADER])
            first, _, last = command.split(b" ")[1].partition(b":")
            for n in range(int(first), int(last or first) + 1):
                if n > total:
                    break
                conn.sendall(b"* %d FETCH (UID %d FLAGS () BODY[HEADER] " % (n, n))
                if n <= huge:
                    send_huge_header(conn, header_bytes)
                else:
                    conn.sendall(literal(ORDER_HEADER))
                conn.sendall(b")\r\n")
            conn.sendall(ok)
        elif upper.startswith(b"UID FETCH "):
            for uid in command.split(b" ")[2].split(b","):
                if uid == b"%d" % total:
                    conn.sendall(b"* %d FETCH (UID %d BODY[] " % (total, total) + literal(ORDER) + b")\r\n")
            conn.sendall(ok)
        elif upper.startswith(b"LOGOUT"):
            conn.sendall(b"* BYE bye\r\n" + ok)
            return
        else:
            conn.sendall(ok)


def main():
    huge, header_bytes = int(sys.argv[1]), int(sys.argv[2])
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        try:
            serve(conn, huge, header_bytes)
        except (BrokenPipeError, ConnectionResetError):
            pass
        finally:
            conn.close()


if __name__ == "__main__":
    main()
