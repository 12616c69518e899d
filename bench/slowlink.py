#!/usr/bin/env python3
"""A slow link on loopback: a TCP relay whose server-to-client bytes, over all
connections together, pass at most RATE bytes a second (one token bucket
shared by every connection, as one mobile link is shared by the parallel
downloads of an update). Client-to-server bytes (the requests) pass at once.
nginx's limit_rate holds each connection to the rate instead, so ten parallel
downloads would get ten times the link.

usage: slowlink.py LISTEN_PORT_FILE UPSTREAM_PORT RATE_BYTES_PER_SECOND
The relay binds a free port on 127.0.0.1 and writes it to LISTEN_PORT_FILE;
it runs until it is killed.
"""
import asyncio
import socket
import sys
import time

CHUNK = 16 * 1024


class Bucket:
    """Tokens refill at `rate` a second up to one chunk's worth of burst."""

    def __init__(self, rate):
        self.rate = rate
        self.tokens = 0.0
        self.last = time.monotonic()
        self.lock = asyncio.Lock()

    async def take(self, n):
        async with self.lock:  # one taker at a time: the link is shared in order
            while True:
                now = time.monotonic()
                self.tokens = min(self.tokens + (now - self.last) * self.rate, float(CHUNK))
                self.last = now
                if self.tokens >= n:
                    self.tokens -= n
                    return
                await asyncio.sleep((n - self.tokens) / self.rate)


async def pump(reader, writer, bucket):
    try:
        while True:
            data = await reader.read(CHUNK)
            if not data:
                break
            if bucket:
                await bucket.take(len(data))
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        try:
            writer.close()
        except Exception:
            pass


async def main():
    port_file, upstream, rate = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    bucket = Bucket(rate)

    async def serve(client_reader, client_writer):
        try:
            up_reader, up_writer = await asyncio.open_connection("127.0.0.1", upstream)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pump(client_reader, up_writer, None), pump(up_reader, client_writer, bucket))

    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    server = await asyncio.start_server(serve, sock=sock)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(sock.getsockname()[1]))
    import os
    os.rename(port_file + ".tmp", port_file)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
