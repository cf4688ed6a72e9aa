#!/usr/bin/env python3
"""Reference update server for the tests and the demo: HTTP and HTTPS on
127.0.0.1, answering the four request types of "/quenbar/server" from a
configuration file, recording every request, and serving files.

  update_server.py start --state-dir D --https-port P --http-port Q
  update_server.py stop --state-dir D

State folder D:
  config.json     read at every request (missing: defaults). Keys "1" to "4"
                  (request type), "files" (every other path) and "paths"
                  (an object of answers by exact path, before "files"),
                  each an answer:
                    {"json": <value>}              200, the value as JSON text
                    {"status": 500, "body": "...", "headers": {...}}
                                                   any status, body and headers
                    {"action": "drop"}             reset the connection unanswered
                    {"action": "delay", "seconds": N, ...}  wait, then answer
                    {"action": "truncate", "body": "...", "length": N}
                                                   announce N bytes, send the
                                                   shorter body, close
                    {"action": "endless"}          200 without a length, data
                                                   until the client goes away
                    {"action": "stall", "body": "...", "length": N, "seconds": S}
                                                   send the start of the body,
                                                   then nothing for S seconds
  requests.jsonl  one JSON object per request received:
                    {"scheme", "method", "path", "headers"}
  files/          served for every other path (404 when missing)
  cert.pem, key.pem  self-signed certificate made at the first start, for a
                  host name other than 127.0.0.1
"""
import argparse
import http.server
import json
import os
import signal
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

CERT_HOST = "update.zelbank.test"
DEFAULT_ANSWERS = {
    "1": {"json": {"collect": False, "update": 0, "url": "", "v": "", "areacode": ""}},
    "2": {"status": 200, "body": ""},
    "3": {"status": 200, "body": ""},
    "4": {"status": 200, "body": ""},
}


def make_handler(state_dir, scheme, record_lock):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def record(self):
            entry = {"scheme": scheme, "method": self.command, "path": self.path,
                     "headers": {k: v for k, v in self.headers.items()}}
            with record_lock, open(os.path.join(state_dir, "requests.jsonl"), "a") as f:
                f.write(json.dumps(entry) + "\n")

        def config(self):
            try:
                with open(os.path.join(state_dir, "config.json")) as f:
                    return json.load(f)
            except (OSError, ValueError):
                return {}

        def send(self, status, body, content_type="text/plain", headers=None, length=None):
            data = body if isinstance(body, bytes) else body.encode("latin-1")
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            if length != "none":
                self.send_header("Content-Length", str(len(data) if length is None else length))
            for name, value in (headers or {}).items():
                self.send_header(name, value)
            # One request per connection: a reset then always meets a fresh
            # request, never a reused connection that the client retries.
            self.send_header("Connection", "close")
            self.close_connection = True
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()

        def send_endless(self):
            self.send(200, b"", "application/octet-stream", length="none")
            piece = b"e" * 65536
            try:
                while True:
                    self.wfile.write(piece)
            except OSError:
                pass

        def answer(self, spec):
            if spec.get("action") == "drop":
                # A reset rather than a clean close: the client sees a
                # network error, not an empty answer.
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.connection.close()
                self.close_connection = True
                return
            action = spec.get("action")
            if action == "delay":
                time.sleep(float(spec.get("seconds", 0)))
            if action == "endless":
                self.send_endless()
            elif action in ("truncate", "stall"):
                self.send(200, spec.get("body", ""), "application/octet-stream", length=int(spec["length"]))
                time.sleep(float(spec.get("seconds", 0)))
            elif "json" in spec:
                self.send(200, json.dumps(spec["json"]), "application/json")
            else:
                self.send(int(spec.get("status", 200)), spec.get("body", ""),
                          spec.get("content_type", "text/html"), spec.get("headers"))

        def serve_file(self):
            relative = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/")
            root = os.path.realpath(os.path.join(state_dir, "files"))
            path = os.path.realpath(os.path.join(root, relative.replace("\\", "/")))
            if not path.startswith(root + os.sep) or not os.path.isfile(path):
                self.send(404, "not found")
                return
            with open(path, "rb") as f:
                self.send(200, f.read(), "application/octet-stream")

        def do_GET(self):
            self.record()
            parts = urllib.parse.urlsplit(self.path)
            config = self.config()
            if parts.path == "/quenbar/server":
                query = dict(p.split("=", 1) for p in parts.query.split("&") if "=" in p)
                kind = query.get("reqtype", "")
                self.answer(config.get(kind, DEFAULT_ANSWERS.get(kind, {"status": 400, "body": "bad"})))
            elif parts.path in config.get("paths", {}):
                self.answer(config["paths"][parts.path])
            elif "files" in config:
                self.answer(config["files"])
            else:
                self.serve_file()

    return Handler


def serve(args):
    record_lock = threading.Lock()
    servers = []
    https = http.server.ThreadingHTTPServer(("127.0.0.1", args.https_port),
                                            make_handler(args.state_dir, "https", record_lock))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.state_dir, "cert.pem"), os.path.join(args.state_dir, "key.pem"))
    https.socket = context.wrap_socket(https.socket, server_side=True)
    servers.append(https)
    servers.append(http.server.ThreadingHTTPServer(("127.0.0.1", args.http_port),
                                                   make_handler(args.state_dir, "http", record_lock)))
    threads = [threading.Thread(target=s.serve_forever, daemon=True) for s in servers]
    for t in threads:
        t.start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    while not stop.wait(0.2):
        pass


def listening(port):
    with socket.socket() as s:
        s.settimeout(0.2)
        return s.connect_ex(("127.0.0.1", port)) == 0


def make_certificate(state_dir):
    cert = os.path.join(state_dir, "cert.pem")
    if os.path.exists(cert):
        return
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                    "-keyout", os.path.join(state_dir, "key.pem"), "-out", cert,
                    "-subj", "/CN=" + CERT_HOST, "-addext", "subjectAltName=DNS:" + CERT_HOST],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def start(args):
    stop(args)
    os.makedirs(os.path.join(args.state_dir, "files"), exist_ok=True)
    for name in ("config.json", "requests.jsonl"):
        try:
            os.remove(os.path.join(args.state_dir, name))
        except FileNotFoundError:
            pass
    make_certificate(args.state_dir)
    for port in (args.https_port, args.http_port):
        if listening(port):
            sys.exit("port %d is in use" % port)
    process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", "--state-dir", args.state_dir,
                                "--https-port", str(args.https_port), "--http-port", str(args.http_port)],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    with open(os.path.join(args.state_dir, "server.pid"), "w") as f:
        f.write(str(process.pid))
    deadline = time.time() + 10
    while time.time() < deadline:
        if process.poll() is not None:
            sys.exit("the server ended at once")
        if listening(args.https_port) and listening(args.http_port):
            print("update server on https %d, http %d, pid %d" % (args.https_port, args.http_port, process.pid))
            return
        time.sleep(0.1)
    sys.exit("the server did not start listening")


def stop(args):
    pid_file = os.path.join(args.state_dir, "server.pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read())
    except (OSError, ValueError):
        return
    try:
        os.kill(pid, signal.SIGTERM)
        for _ in range(50):
            os.kill(pid, 0)
            time.sleep(0.1)
    except ProcessLookupError:
        pass
    os.remove(pid_file)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["start", "stop", "serve"])
    parser.add_argument("--state-dir", required=True)
    parser.add_argument("--https-port", type=int)
    parser.add_argument("--http-port", type=int)
    args = parser.parse_args()
    args.state_dir = os.path.abspath(args.state_dir)
    {"start": start, "stop": stop, "serve": serve}[args.command](args)


if __name__ == "__main__":
    main()
