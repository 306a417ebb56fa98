#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 for the webhook tests: webhook_server.py MODE FOLDER.

Listens on a free port, which it writes to FOLDER/port once it listens. Every POST's body goes
to FOLDER/body-<n>.json. MODE ok answers 204, 500 answers 500, silent reads the body and never
answers. It ends by itself after two minutes, or on SIGTERM."""
import http.server
import os
import signal
import sys
import threading
import time

MODE = sys.argv[1]
FOLDER = sys.argv[2]
COUNT = [0]
LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with LOCK:
            COUNT[0] += 1
            n = COUNT[0]
        name = os.path.join(FOLDER, f"body-{n}.json")
        with open(name + ".tmp", "wb") as f:
            f.write(body)
        with open(name + ".type", "w", encoding="utf-8") as f:
            f.write(self.headers.get("Content-Type", ""))
        os.rename(name + ".tmp", name)
        if MODE == "silent":
            time.sleep(120)
            return
        self.send_response(204 if MODE == "ok" else 500)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    threading.Timer(120, lambda: os._exit(0)).start()
    with open(os.path.join(FOLDER, "port.tmp"), "w", encoding="utf-8") as f:
        f.write(str(server.server_address[1]))
    os.rename(os.path.join(FOLDER, "port.tmp"), os.path.join(FOLDER, "port"))
    server.serve_forever()


if __name__ == "__main__":
    main()
