#!/usr/bin/env python3
"""Stand-in for the public address-echo site: GET /ic.asp answers the
caller's address in square brackets inside a short HTML page."""
import http.server
import sys


class EchoPage(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path != "/ic.asp":
            self.send_error(404)
            return
        body = ("<html><head><title>Your address</title></head><body>"
                "Your address is: [%s] (local echo page)</body></html>" % self.client_address[0]).encode("ascii")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    port, ready_file = int(sys.argv[1]), sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), EchoPage)
    with open(ready_file, "w") as ready:
        ready.write(str(port))
    server.serve_forever()


if __name__ == "__main__":
    main()
